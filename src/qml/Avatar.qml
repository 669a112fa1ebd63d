import QtQuick
import ZaviVari

// A user's or room's initials on the gradient of its name, until pictures load.
Rectangle {
    id: avatar

    required property AvatarHelper helper
    property string name: ""
    property real size: 48
    readonly property avatarColors nameColors: helper.colors(name)

    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    color: nameColors.bottom
    gradient: Gradient {
        GradientStop { position: 0; color: avatar.nameColors.top }
        GradientStop { position: 1; color: avatar.nameColors.bottom }
    }

    Text {
        anchors.fill: parent
        anchors.margins: avatar.size * 0.12
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        fontSizeMode: Text.Fit
        minimumPixelSize: 6
        font.pixelSize: avatar.size / 2.5
        font.weight: 600
        color: Theme.onAccent
        text: avatar.helper.initials(avatar.name)
    }
}
