import QtQuick
import QtQuick.Controls
import ZaviVari

// What can be done with one message, opened at the message by a long press or a secondary
// click. It only chooses: the chosen action goes out through actionChosen. Which entries it
// offers comes from the event's flags.
Menu {
    id: menu
    objectName: "message_context_menu"

    property timelineItemFlags flags
    // The room's pinned events hold this one.
    property bool pinned: false

    signal actionChosen(int action)

    width: 240
    modal: true
    dim: false

    component ActionItem: MenuItem {
        required property int messageAction
        required property string actionName
        objectName: "message_action_" + actionName
        height: visible ? implicitHeight : 0
    }

    ActionItem {
        messageAction: MessageAction.Value.reply
        onTriggered: menu.actionChosen(messageAction)
        actionName: "reply"
        text: qsTrId("messageActionReply")
        visible: menu.flags.menuReply
    }
    ActionItem {
        messageAction: MessageAction.Value.copy
        onTriggered: menu.actionChosen(messageAction)
        actionName: "copy"
        text: qsTrId("messageActionCopyText")
        visible: menu.flags.menuCopy
    }
    ActionItem {
        messageAction: MessageAction.Value.edit
        onTriggered: menu.actionChosen(messageAction)
        actionName: "edit"
        text: qsTrId("edit")
        visible: menu.flags.menuEdit
    }
    ActionItem {
        messageAction: MessageAction.Value.pin
        onTriggered: menu.actionChosen(messageAction)
        actionName: "pin"
        text: menu.pinned ? qsTrId("messageActionUnpin") : qsTrId("messageActionPin")
        visible: menu.flags.menuPin
    }
    ActionItem {
        messageAction: MessageAction.Value.forward
        onTriggered: menu.actionChosen(messageAction)
        actionName: "forward"
        text: qsTrId("messageActionForward")
        visible: menu.flags.menuForward
    }
    ActionItem {
        messageAction: MessageAction.Value.save
        onTriggered: menu.actionChosen(messageAction)
        actionName: "save"
        text: qsTrId("messageActionSaveFile")
        visible: menu.flags.menuSave
    }
    ActionItem {
        messageAction: MessageAction.Value.select
        onTriggered: menu.actionChosen(messageAction)
        actionName: "select"
        text: qsTrId("messageSelect")
    }
    ActionItem {
        messageAction: MessageAction.Value.retry
        onTriggered: menu.actionChosen(messageAction)
        actionName: "retry"
        text: qsTrId("messageTryToSendAgain")
        visible: menu.flags.menuRetry
    }
    ActionItem {
        id: deleteItem
        messageAction: MessageAction.Value.delete_
        onTriggered: menu.actionChosen(messageAction)
        actionName: "delete"
        text: qsTrId("messageDelete")
        visible: menu.flags.menuDelete
        contentItem: Text {
            leftPadding: deleteItem.leftPadding
            text: deleteItem.text
            font: deleteItem.font
            color: Theme.error
            verticalAlignment: Text.AlignVCenter
        }
    }
}
