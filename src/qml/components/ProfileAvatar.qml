import QtQuick
import QtQuick.Controls
import ".."

// A large avatar; when editable, a camera badge on its lower right corner. Tapping either
// runs the tap action.
Item {
    id: profileAvatar

    required property var colors
    required property var strings
    required property var helper
    property string avatarUri: ""
    property string name: ""
    property real size: 120
    property var tapAction: null
    property bool editable: false

    readonly property real badgeSize: Math.max(28, size * 0.3)

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Button
    Accessible.name: strings.setNewPhoto
    ToolTip.visible: avatarArea.containsMouse || badgeArea.containsMouse
    ToolTip.text: strings.setNewPhoto

    Avatar {
        helper: profileAvatar.helper
        name: profileAvatar.name
        size: profileAvatar.size
    }

    MouseArea {
        id: avatarArea
        anchors.fill: parent
        hoverEnabled: true
        enabled: profileAvatar.tapAction !== null
        onClicked: profileAvatar.tapAction()
    }

    Rectangle {
        objectName: "chat_avatar_camera"
        visible: profileAvatar.editable
        width: profileAvatar.badgeSize
        height: width
        radius: width / 2
        x: profileAvatar.size - width * 0.85
        y: profileAvatar.size - height * 0.85
        color: profileAvatar.colors.accent
        border.width: 2
        border.color: profileAvatar.colors.background

        Text {
            anchors.centerIn: parent
            font.pixelSize: profileAvatar.badgeSize / 2
            color: profileAvatar.colors.onAccent
            text: "📷"
        }
        MouseArea {
            id: badgeArea
            anchors.fill: parent
            hoverEnabled: true
            enabled: profileAvatar.tapAction !== null
            onClicked: profileAvatar.tapAction()
        }
    }
}
