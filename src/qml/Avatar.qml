import QtQuick

// A user's or room's initials on the gradient of its name, until pictures load.
Rectangle {
    id: avatar

    required property var helper
    property string name: ""
    property real size: 48
    readonly property var nameColors: helper.colors(name)

    width: size
    height: size
    radius: size / 2
    color: nameColors[1]
    gradient: Gradient {
        GradientStop { position: 0; color: avatar.nameColors[0] }
        GradientStop { position: 1; color: avatar.nameColors[1] }
    }

    Text {
        anchors.fill: parent
        anchors.margins: avatar.size * 0.12
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.Fit
        minimumPixelSize: 6
        font.pixelSize: avatar.size / 2.5
        font.weight: 600
        color: "white"
        text: avatar.helper.initials(avatar.name)
    }
}
