import QtQuick
import QtQuick.Controls

// What can be done with one message, opened at the message by a long press or a secondary
// click. It only chooses: the chosen action's name goes out through actionChosen.
Menu {
    id: menu
    objectName: "message_context_menu"

    property var strings: ({})
    property var colors: ({})
    // The row's kind and send status, as the timeline model gives them.
    property string kind: ""
    property string status: ""
    // {canEdit, canPin, notRedacted, canSend} of the event.
    property var flags: ({})
    // The room's pinned events hold this one.
    property bool pinned: false

    signal actionChosen(string action)

    readonly property bool sent: status === "sent" || status === "synced"
    readonly property bool notRedacted: flags.notRedacted !== false
    readonly property bool message: notRedacted
                                    && ["text", "emote", "notice", "image", "video", "file",
                                        "audio", "album", "sticker", "call"].indexOf(kind) >= 0
    readonly property bool media: notRedacted
                                  && ["image", "video", "file", "audio", "sticker"].indexOf(kind) >= 0

    width: 240
    modal: true
    dim: false

    component ActionItem: MenuItem {
        property string actionName: ""
        objectName: "message_action_" + actionName
        height: visible ? implicitHeight : 0
        onTriggered: menu.actionChosen(actionName)
    }

    ActionItem {
        actionName: "reply"
        text: menu.strings.messageActionReply || ""
        visible: menu.message && menu.sent && !!menu.flags.canSend
    }
    ActionItem {
        actionName: "copy"
        text: menu.strings.messageActionCopyText || ""
        visible: menu.message && ["text", "emote", "notice"].indexOf(menu.kind) >= 0
    }
    ActionItem {
        actionName: "edit"
        text: menu.strings.edit || ""
        visible: menu.message && !!menu.flags.canEdit
    }
    ActionItem {
        actionName: "pin"
        text: (menu.pinned ? menu.strings.messageActionUnpin : menu.strings.messageActionPin) || ""
        visible: menu.message && !!menu.flags.canPin
    }
    ActionItem {
        actionName: "forward"
        text: menu.strings.messageActionForward || ""
        visible: menu.message && menu.sent && menu.kind !== "call"
    }
    ActionItem {
        actionName: "save"
        text: menu.strings.messageActionSaveFile || ""
        visible: menu.media
    }
    ActionItem {
        actionName: "select"
        text: menu.strings.messageSelect || ""
    }
    ActionItem {
        actionName: "retry"
        text: menu.strings.messageTryToSendAgain || ""
        visible: menu.status === "error"
    }
    ActionItem {
        id: deleteItem
        actionName: "delete"
        text: menu.strings.messageDelete || ""
        visible: menu.notRedacted || menu.status === "error" || menu.status === "sending"
        contentItem: Text {
            leftPadding: deleteItem.leftPadding
            text: deleteItem.text
            font: deleteItem.font
            color: menu.colors.error || "#D32F2F"
            verticalAlignment: Text.AlignVCenter
        }
    }
}
