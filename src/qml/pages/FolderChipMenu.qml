pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The menu of a folder chip (or rail entry) at the pointer: "Edit folder" for a tag folder.
Menu {
    id: menu
    objectName: "folder_chip_menu"

    required property ChatListController controller
    property int folderIndex: -1
    property var entries: []

    function openFor(folderIndex: int, position: point) {
        menu.entries = controller.folderMenuEntries(folderIndex)
        if (menu.entries.length === 0)
            return
        menu.folderIndex = folderIndex
        controller.closeSwipedItem()
        menu.popup(position.x, position.y)
    }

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
            objectName: "folder_chip_menu_" + modelData.action
            implicitHeight: 40
            leftPadding: 14
            rightPadding: 14
            contentItem: RowLayout {
                spacing: 12
                AppIcon {
                    name: item.modelData.icon
                    size: Theme.iconMedium
                    color: Theme.textPrimary
                }
                Label {
                    Layout.fillWidth: true
                    text: item.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                }
            }
            onTriggered: menu.controller.editFolder(menu.folderIndex)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
