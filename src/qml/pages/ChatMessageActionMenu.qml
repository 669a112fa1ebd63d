pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// What can be done with one message, opened at the message by a long press or a secondary
// click: a row of quick reactions, then the actions in the groups the page gives, with a
// divider between two groups. It only chooses: the chosen action goes out through
// actionChosen, a quick reaction through reactionChosen.
Menu {
    id: menu
    objectName: "message_context_menu"

    property ChatPageController controller: null
    // Draws the readers' avatars on the "seen" row when set.
    property AvatarHelper avatarHelper: null
    property string eventId: ""
    property timelineItemFlags flags
    // The room's pinned events hold this one.
    property bool pinned: false
    // Worked out when the menu opens: the groups of actions, the own reactions, the readers.
    property var groups: []
    property list<string> ownReactions
    property int readerCount: 0
    property var readers: []
    readonly property bool quickRow: controller !== null && eventId !== ""
                                     && controller.showsQuickReactions(eventId)

    signal actionChosen(int action)
    signal reactionChosen(string key)

    function refresh() {
        if (!controller || eventId === "") {
            groups = []
            return
        }
        groups = controller.messageActionGroups(eventId)
        ownReactions = controller.ownReactions(eventId)
        readers = controller.seenBy(eventId)
        readerCount = readers.length
    }
    function groupOf(action: int): int {
        for (let g = 0; g < groups.length; ++g) {
            if (groups[g].indexOf(action) >= 0)
                return g
        }
        return -1
    }
    function opensGroup(action: int): bool {
        const g = groupOf(action)
        return g > 0 && groups[g][0] === action
    }

    width: 240
    modal: true
    dim: false
    onAboutToShow: refresh()

    // The rows name the menu in their own bindings: an inline component cannot see its ids.
    component ActionItem: MenuItem {
        id: actionItem
        required property int messageAction
        required property string actionName
        property bool danger: false
        objectName: "message_action_" + actionName
        height: visible ? implicitHeight : 0
        contentItem: Text {
            leftPadding: actionItem.leftPadding
            text: actionItem.text
            font: actionItem.font
            color: actionItem.highlighted ? Theme.onAccent
                   : actionItem.danger ? Theme.error : Theme.textPrimary
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
    component GroupDivider: MenuSeparator {
        // The first action of the group it opens.
        required property int before
        height: visible ? implicitHeight : 0
    }

    // Seven quick reactions and "More reactions"; the user's own ones are highlighted.
    Row {
        objectName: "message_quick_reactions"
        visible: menu.quickRow
        height: visible ? implicitHeight : 0
        width: menu.width
        Repeater {
            model: menu.quickRow && menu.controller ? menu.controller.quickReactions() : []
            delegate: ToolButton {
                id: reaction
                required property string modelData
                objectName: "quick_reaction_" + index
                required property int index
                width: (menu.width - more.width) / 7
                leftPadding: 0
                rightPadding: 0
                text: modelData
                font.pixelSize: Theme.textLarge
                checked: menu.ownReactions.indexOf(modelData) >= 0
                Accessible.checked: checked
                // The emoji whole, never elided to dots in a narrow button.
                contentItem: Text {
                    objectName: "quick_reaction_text"
                    text: reaction.text
                    font: reaction.font
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.textPrimary
                }
                // The user's own reaction sits on a pill with a faint halo pulsing round it.
                background: PulsingHalo {
                    objectName: "quick_reaction_halo"
                    // Sized by the button, never sizing it.
                    implicitWidth: 0
                    implicitHeight: 0
                    visible: reaction.checked
                    spread: 1
                    Rectangle {
                        anchors.fill: parent
                        radius: Theme.radiusPill
                        color: Theme.divider
                    }
                }
                onClicked: {
                    menu.reactionChosen(modelData)
                    menu.close()
                }
            }
        }
        ToolButton {
            id: more
            readonly property int moreAction: MessageAction.Value.moreReactions
            objectName: "message_action_moreReactions"
            icon.name: "expand_more"
            text: "⌄"
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("messageActionMoreReactions")
            Accessible.name: qsTrId("messageActionMoreReactions")
            onClicked: {
                menu.actionChosen(more.moreAction)
                menu.close()
            }
        }
    }
    MenuSeparator {
        visible: menu.quickRow
        height: visible ? implicitHeight : 0
    }

    ActionItem {
        messageAction: MessageAction.Value.reply
        onTriggered: menu.actionChosen(messageAction)
        visible: menu.groupOf(messageAction) >= 0
        actionName: "reply"
        text: qsTrId("messageActionReply")
    }
    ActionItem {
        messageAction: MessageAction.Value.copy
        onTriggered: menu.actionChosen(messageAction)
        visible: menu.groupOf(messageAction) >= 0
        actionName: "copy"
        text: qsTrId("messageActionCopyText")
    }
    GroupDivider {
        before: MessageAction.Value.edit
        visible: menu.opensGroup(before)
    }
    ActionItem {
        messageAction: MessageAction.Value.edit
        onTriggered: menu.actionChosen(messageAction)
        visible: menu.groupOf(messageAction) >= 0
        actionName: "edit"
        text: qsTrId("edit")
    }
    GroupDivider {
        before: MessageAction.Value.pin
        visible: menu.opensGroup(before)
    }
    ActionItem {
        messageAction: MessageAction.Value.pin
        onTriggered: menu.actionChosen(messageAction)
        visible: menu.groupOf(messageAction) >= 0
        actionName: "pin"
        text: menu.pinned ? qsTrId("messageActionUnpin") : qsTrId("messageActionPin")
    }
    GroupDivider {
        before: MessageAction.Value.forward
        visible: menu.opensGroup(before)
    }
    ActionItem {
        messageAction: MessageAction.Value.forward
        onTriggered: menu.actionChosen(messageAction)
        visible: menu.groupOf(messageAction) >= 0
        actionName: "forward"
        text: qsTrId("messageActionForward")
    }
    GroupDivider {
        before: MessageAction.Value.save
        visible: menu.opensGroup(before)
    }
    ActionItem {
        messageAction: MessageAction.Value.save
        onTriggered: menu.actionChosen(messageAction)
        visible: menu.groupOf(messageAction) >= 0
        actionName: "save"
        text: qsTrId("messageActionSaveFile")
    }
    GroupDivider {
        before: MessageAction.Value.select
        visible: menu.opensGroup(before)
    }
    ActionItem {
        messageAction: MessageAction.Value.select
        onTriggered: menu.actionChosen(messageAction)
        actionName: "select"
        text: qsTrId("messageSelect")
        // Every event can be selected, even before the page has told its groups.
        visible: true
    }
    GroupDivider {
        before: MessageAction.Value.seenBy
        visible: menu.opensGroup(before)
    }
    ActionItem {
        id: seenItem
        messageAction: MessageAction.Value.seenBy
        onTriggered: menu.actionChosen(messageAction)
        visible: menu.groupOf(messageAction) >= 0
        actionName: "seenBy"
        text: menu.controller ? menu.controller.seenByLabel(menu.readerCount) : ""
        // The first three readers' avatars at the end of the row.
        Row {
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingMedium
            anchors.verticalCenter: parent.verticalCenter
            spacing: -Theme.spacingSmall
            Repeater {
                model: menu.avatarHelper ? menu.readers.slice(0, 3) : []
                delegate: Avatar {
                    required property var modelData
                    helper: menu.avatarHelper
                    size: Theme.iconSmall
                    name: modelData.name
                    uri: modelData.avatarUrl
                }
            }
        }
    }
    GroupDivider {
        before: MessageAction.Value.retry
        visible: menu.opensGroup(before)
    }
    ActionItem {
        messageAction: MessageAction.Value.retry
        onTriggered: menu.actionChosen(messageAction)
        visible: menu.groupOf(messageAction) >= 0
        actionName: "retry"
        text: qsTrId("messageTryToSendAgain")
    }
    GroupDivider {
        before: MessageAction.Value.report
        visible: menu.opensGroup(before)
    }
    ActionItem {
        messageAction: MessageAction.Value.report
        onTriggered: menu.actionChosen(messageAction)
        visible: menu.groupOf(messageAction) >= 0
        actionName: "report"
        text: qsTrId("messageActionReport")
    }
    GroupDivider {
        before: MessageAction.Value.delete_
        visible: menu.opensGroup(before)
    }
    ActionItem {
        messageAction: MessageAction.Value.delete_
        onTriggered: menu.actionChosen(messageAction)
        visible: menu.groupOf(messageAction) >= 0
        actionName: "delete"
        text: qsTrId("messageDelete")
        danger: true
    }
}
