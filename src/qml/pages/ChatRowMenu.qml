pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The menu of a chat row at the pointer: the entries the chat list offers for the room; "More"
// opens it again with the folder entry alone.
Menu {
    id: menu
    objectName: "chat_row_menu"

    required property ChatListController controller
    property string roomId: ""
    property var entries: []

    function openFor(roomId: string, folderMode: bool, position: point) {
        menu.roomId = roomId
        menu.entries = controller.menuEntries(roomId, folderMode)
        if (menu.entries.length === 0)
            return
        controller.closeSwipedItem()
        menu.popup(position.x, position.y)
    }

    signal moreRequested(string roomId)

    background: Rectangle {
        implicitWidth: 220
        color: Theme.surface
        radius: Theme.radiusMedium
        border.width: 1
        border.color: Theme.divider
    }

    Instantiator {
        model: menu.entries
        delegate: MenuItem {
            id: item
            required property var modelData
            objectName: "chat_row_menu_" + modelData.action
            implicitHeight: 40
            leftPadding: 14
            rightPadding: 14
            topInset: modelData.dividerBefore ? 1 : 0
            contentItem: RowLayout {
                spacing: 12
                AppIcon {
                    name: item.modelData.icon
                    size: Theme.iconMedium
                    color: item.modelData.destructive ? Theme.error : Theme.textPrimary
                }
                Label {
                    Layout.fillWidth: true
                    text: item.modelData.label
                    textFormat: Text.PlainText
                    color: item.modelData.destructive ? Theme.error : Theme.textPrimary
                    elide: Text.ElideRight
                }
            }
            Rectangle {
                visible: item.modelData.dividerBefore
                width: parent.width
                height: 1
                color: Theme.divider
            }
            onTriggered: {
                const action = item.modelData.action
                const roomId = menu.roomId
                if (action === "showMore")
                    menu.moreRequested(roomId)
                else
                    menu.controller.performChatContextAction(roomId, action)
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
