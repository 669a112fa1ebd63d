pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The go-to-chat switcher (Ctrl+K): a filter field over the chats of every signed-in account;
// Return or a click opens the chosen one.
AppDialog {
    id: dialog
    objectName: "quick_chat_switcher"

    required property AppShortcutsScope scope
    readonly property QuickChatSwitcherModel model: scope ? scope.switcher : null
    // The list's height before it scrolls.
    readonly property int listHeight: 320
    readonly property int rowHeight: 52

    title: qsTrId("quickChatSwitcherTitle")
    width: parent ? Math.min(420, parent.width - 2 * Theme.spacingXLarge) : 420
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    visible: model !== null

    onOpened: {
        filterField.text = ""
        chats.currentIndex = 0
        filterField.forceActiveFocus()
    }
    onClosed: {
        if (scope && scope.switcher)
            scope.closeSwitcher()
    }

    function choose(row) {
        if (model)
            model.choose(row)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingSmall

        TextField {
            id: filterField
            objectName: "quick_chat_switcher_filter"
            Layout.fillWidth: true
            placeholderText: qsTrId("quickChatSwitcherHint")
            onTextEdited: {
                if (dialog.model)
                    dialog.model.filter = text
                chats.currentIndex = 0
            }
            Keys.onReturnPressed: dialog.choose(chats.currentIndex)
            Keys.onEnterPressed: dialog.choose(chats.currentIndex)
            Keys.onDownPressed: {
                if (dialog.model)
                    chats.currentIndex = dialog.model.steppedRow(chats.currentIndex, 1)
            }
            Keys.onUpPressed: {
                if (dialog.model)
                    chats.currentIndex = dialog.model.steppedRow(chats.currentIndex, -1)
            }
        }

        Label {
            objectName: "quick_chat_switcher_empty"
            Layout.fillWidth: true
            visible: dialog.model !== null && dialog.model.count === 0
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textSecondary
            padding: Theme.spacingLarge
            text: qsTrId("quickChatSwitcherNoChats")
        }

        ListView {
            id: chats
            objectName: "quick_chat_switcher_list"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, dialog.listHeight)
            visible: count > 0
            clip: true
            model: dialog.model
            highlightMoveDuration: 0
            delegate: ItemDelegate {
                id: row
                required property int index
                required property string name
                required property string detail
                required property bool archived
                required property bool current
                objectName: "quick_chat_switcher_row_" + index
                width: ListView.view.width
                height: dialog.rowHeight
                highlighted: ListView.isCurrentItem
                // On the accent, both lines and the icon read in the colour made for it.
                palette.highlight: Theme.accent
                onClicked: dialog.choose(index)
                contentItem: RowLayout {
                    spacing: Theme.spacingSmall
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            objectName: "quick_chat_switcher_row_name"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.weight: row.current ? Font.Bold : Font.Normal
                            color: row.highlighted ? Theme.onAccent : Theme.textPrimary
                            text: row.name
                        }
                        Label {
                            objectName: "quick_chat_switcher_row_detail"
                            Layout.fillWidth: true
                            visible: text.length > 0
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.textSmall
                            color: row.highlighted ? Theme.onAccent : Theme.textSecondary
                            text: row.detail
                        }
                    }
                    AppIcon {
                        visible: row.archived
                        name: "archive"
                        size: Theme.iconSmall
                        color: row.highlighted ? Theme.onAccent : Theme.textSecondary
                    }
                }
            }
        }
    }
}
