pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The chat menu: its entries come from the page controller, which runs the chosen one.
ToolButton {
    id: button
    objectName: "chat_menu_button"

    required property ChatPageController controller

    implicitWidth: Theme.controlSize
    implicitHeight: Theme.controlSize
    padding: Theme.spacingSmall
    Accessible.name: qsTrId("chatMoreOptions")
    contentItem: AppIcon {
        name: "more_vert"
        color: button.palette.buttonText
    }
    ToolTip.visible: hovered
    ToolTip.text: qsTrId("chatMoreOptions")
    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "chat_menu"
        y: button.height

        Repeater {
            model: button.controller.menuEntries
            delegate: MenuItem {
                id: entry
                required property chatMenuItem modelData
                objectName: "chat_menu_entry_" + modelData.entry
                implicitHeight: Theme.controlSize
                contentItem: RowLayout {
                    spacing: Theme.spacingRelaxed
                    AppIcon {
                        name: entry.modelData.icon
                        size: Theme.iconMedium
                        color: entry.modelData.destructive ? Theme.error : Theme.textSecondary
                    }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        color: entry.modelData.destructive ? Theme.error : Theme.textPrimary
                        text: entry.modelData.text
                    }
                }
                onTriggered: button.controller.chooseMenuEntry(entry.modelData.entry)
            }
        }
    }
}
