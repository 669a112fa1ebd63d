import QtQuick
import ZaviVari

// The round picture of a user or a room: its thumbnail, or the initials of its name on the
// name's gradient while the picture loads, when there is none and when it fails. It can
// carry a presence dot and a badge at its lower right, and can be tapped.
Item {
    id: avatar

    // Null draws the name's colours as unknown and no picture.
    required property AvatarHelper helper
    property string name: ""
    // The picture's "mxc://" address.
    property string uri: ""
    property real size: 48
    // "circle", or "roundedSquare" for a square with rounded corners.
    property string shape: "circle"
    // Shows this user's presence dot.
    property string presenceUserId: ""
    property color presenceBorderColor: Theme.surface
    // A Material icon in place of the initials.
    property string icon: ""
    // Replaces the name's gradient.
    property color backgroundColor: "transparent"
    readonly property bool hasBackground: backgroundColor.a > 0
    property color textColor: hasBackground ? Theme.textPrimary : Theme.onAccent
    // Drawn at the lower right corner.
    property Component badge: null
    // Makes the avatar react to taps.
    property bool tappable: false
    // Changes of colour and picture fade; off, they show at once (a list row handed
    // another chat).
    property bool animated: true
    readonly property bool pictureShown: picture.status === Image.Ready
    readonly property avatarColors nameColors: helper ? helper.colors(name) : noColors
    property avatarColors noColors
    // The initials' margin, in parts of the size.
    readonly property real initialsMargin: 0.12
    readonly property int presenceDotSize: 14
    readonly property real presenceRingWidth: 2.5

    signal tapped()

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        id: face
        objectName: "avatar_face"
        anchors.fill: parent
        radius: avatar.helper ? avatar.helper.cornerRadius(avatar.shape, width) : width / 2
        antialiasing: true
        color: avatar.hasBackground ? avatar.backgroundColor : avatar.nameColors.bottom
        gradient: avatar.hasBackground ? null : nameGradient
        Behavior on color {
            enabled: avatar.animated
            ColorAnimation { duration: Theme.durationSpring }
        }

        Gradient {
            id: nameGradient
            GradientStop { position: 0; color: avatar.nameColors.top }
            GradientStop { position: 1; color: avatar.nameColors.bottom }
        }

        Text {
            objectName: "avatar_initials"
            visible: avatar.icon === "" && !avatar.pictureShown
            anchors.fill: parent
            anchors.margins: avatar.size * avatar.initialsMargin
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            fontSizeMode: Text.Fit
            minimumPixelSize: 6
            font.pixelSize: avatar.size / 2.5
            font.weight: 600
            color: avatar.textColor
            text: avatar.helper ? avatar.helper.initials(avatar.name) : ""
        }

        AppIcon {
            visible: avatar.icon !== "" && !avatar.pictureShown
            anchors.centerIn: parent
            size: avatar.size / 2
            color: avatar.textColor
            name: avatar.icon !== "" ? avatar.icon : "person"
        }
    }

    // Already cut to the shape (the image provider cuts it), so it needs no mask.
    Image {
        id: picture
        objectName: "avatar_picture"
        anchors.fill: parent
        visible: source !== ""
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: width * Screen.devicePixelRatio
        sourceSize.height: height * Screen.devicePixelRatio
        source: avatar.helper
                ? avatar.helper.pictureSource(avatar.uri,
                                              Math.round(avatar.size * Screen.devicePixelRatio),
                                              avatar.shape)
                : ""
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity {
            enabled: avatar.animated
            NumberAnimation { duration: Theme.durationSpring }
        }
    }

    Rectangle {
        objectName: "avatar_presence_dot"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: avatar.presenceDotSize
        height: avatar.presenceDotSize
        radius: width / 2
        visible: avatar.presenceUserId !== "" && (presence.state === UserPresence.Online
                                                  || presence.state === UserPresence.Unavailable)
        border.width: avatar.presenceRingWidth
        border.color: avatar.presenceBorderColor
        color: presence.state === UserPresence.Online ? Theme.presenceOnline : Theme.presenceAway

        // Follows no one without a user id.
        UserPresence {
            id: presence
            source: avatar.helper
            userId: avatar.presenceUserId
        }
    }

    Loader {
        active: avatar.badge !== null
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: avatar.badge
    }

    MouseArea {
        anchors.fill: parent
        enabled: avatar.tappable
        visible: avatar.tappable
        cursorShape: Qt.PointingHandCursor
        onClicked: avatar.tapped()
    }
}
