pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// The app bar's actions while messages are selected: Edit, Copy, Delete and the More menu
// (Pin, Download file, Message info), as the page controller allows them.
Row {
    id: actions
    objectName: "chat_selection_actions"

    required property ChatPageController controller
    readonly property chatSelectionActions allowed: controller.selectionActions

    spacing: Theme.spacingTiny

    component BarButton: ToolButton {
        id: barButton
        required property string iconName
        required property string tip
        implicitWidth: Theme.controlSize
        implicitHeight: Theme.controlSize
        Accessible.name: tip
        contentItem: AppIcon {
            name: barButton.iconName
            color: barButton.palette.buttonText
            opacity: barButton.enabled ? 1 : 0.4
        }
        ToolTip.visible: hovered
        ToolTip.text: tip
    }

    BarButton {
        objectName: "chat_selection_edit"
        visible: actions.allowed.edit
        iconName: "edit_outlined"
        tip: qsTrId("edit")
        onClicked: actions.controller.editSelected()
    }
    BarButton {
        objectName: "chat_selection_copy"
        enabled: actions.allowed.copyEnabled
        iconName: "content_copy_outlined"
        tip: qsTrId("chatCopyToClipboard")
        onClicked: actions.controller.copySelectedEvents()
    }
    BarButton {
        objectName: "chat_selection_delete"
        visible: actions.allowed.remove
        iconName: "delete_outlined"
        tip: qsTrId("messageDelete")
        onClicked: actions.controller.requestDeleteEvents()
    }
    BarButton {
        id: moreButton
        objectName: "chat_selection_more"
        visible: actions.allowed.more
        iconName: "more_vert"
        tip: qsTrId("chatMoreOptions")
        onClicked: moreMenu.open()

        Menu {
            id: moreMenu
            y: moreButton.height
            MenuItem {
                objectName: "chat_selection_pin"
                // "Pin" also when the event is pinned: it then unpins.
                visible: actions.allowed.pin
                height: visible ? implicitHeight : 0
                text: qsTrId("messageActionPin")
                onTriggered: actions.controller.togglePinSelectedEvents()
            }
            MenuItem {
                objectName: "chat_selection_download"
                visible: actions.allowed.download
                height: visible ? implicitHeight : 0
                text: qsTrId("chatDownloadFile")
                onTriggered: actions.controller.downloadSelected()
            }
            MenuItem {
                objectName: "chat_selection_info"
                text: qsTrId("chatMessageInfo")
                onTriggered: actions.controller.showSelectedMessageInfo()
            }
        }
    }
}
