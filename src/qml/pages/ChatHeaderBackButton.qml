import QtQuick
import QtQuick.Controls
import ZaviVari

// The narrow layout's way back to the chat list, with the unread count of the account's other
// chats; the page counts them again at every sync of the room's account.
ToolButton {
    id: backButton

    property int otherUnreadCount: 0

    implicitWidth: Theme.controlSize
    implicitHeight: Theme.controlSize
    Accessible.name: qsTrId("back")
    Accessible.description: String(otherUnreadCount)
    contentItem: AppIcon {
        name: "arrow_back"
        color: backButton.palette.buttonText
    }
    ToolTip.visible: hovered
    ToolTip.text: qsTrId("back")

    // The other chats' unread messages.
    Rectangle {
        objectName: "chat_other_unread_count"
        visible: backButton.otherUnreadCount > 0
        anchors.top: parent.top
        anchors.right: parent.right
        width: Math.max(height, unreadText.implicitWidth + Theme.spacingSmall)
        height: unreadText.implicitHeight + Theme.spacingTiny
        radius: height / 2
        color: Theme.accent
        Label {
            id: unreadText
            anchors.centerIn: parent
            font.pixelSize: Theme.textBadge
            textFormat: Text.PlainText
            color: Theme.onAccent
            text: backButton.otherUnreadCount >= 1000 ? "999+" : String(backButton.otherUnreadCount)
        }
    }
}
