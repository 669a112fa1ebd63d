pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The bar under the timeline while messages are selected: Forward, Copy text, Delete, Reply
// and "Try to send again", as the page controller allows them. Empty with nothing selected.
RowLayout {
    id: bar
    objectName: "chat_selection_bar"

    required property ChatPageController controller
    readonly property chatBottomBarActions allowed: controller.bottomBarActions

    spacing: Theme.spacingSmall

    component BarAction: ToolButton {
        id: action
        required property string iconName
        Layout.fillWidth: true
        display: AbstractButton.TextUnderIcon
        icon.width: 0
        contentItem: Column {
            spacing: Theme.spacingTiny
            AppIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: action.iconName
                color: action.palette.buttonText
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: action.text
                color: action.palette.buttonText
            }
        }
    }

    BarAction {
        objectName: "chat_selection_bar_forward"
        visible: bar.allowed.forward
        iconName: "forward"
        text: qsTrId("messageActionForward")
        onClicked: bar.controller.forwardSelectedEvents()
    }
    BarAction {
        objectName: "chat_selection_bar_copy"
        visible: bar.allowed.copy
        iconName: "content_copy"
        text: qsTrId("messageActionCopyText")
        onClicked: bar.controller.copySelectedEvents()
    }
    BarAction {
        objectName: "chat_selection_bar_delete"
        visible: bar.allowed.remove
        iconName: "delete_outlined"
        text: qsTrId("messageDelete")
        onClicked: bar.controller.requestDeleteEvents()
    }
    BarAction {
        objectName: "chat_selection_bar_reply"
        visible: bar.allowed.reply
        iconName: "reply"
        text: qsTrId("messageActionReply")
        onClicked: bar.controller.replyAction()
    }
    BarAction {
        objectName: "chat_selection_bar_retry"
        visible: bar.allowed.retry
        iconName: "refresh"
        text: qsTrId("messageTryToSendAgain")
        onClicked: bar.controller.retrySend()
    }
}
