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
    readonly property int rowHeight: 52
    // At the window's top centre: an eighth of its height down, at least this far from its
    // sides, at most this wide and this share of its height high (the list scrolls within).
    readonly property int sideMargin: 16
    readonly property int widest: 560
    readonly property real tallestShare: 0.6

    anchors.centerIn: undefined
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height / 8 : 0
    width: parent ? Math.min(widest, parent.width - 2 * sideMargin) : widest
    height: parent ? Math.min(implicitHeight, parent.height * tallestShare) : implicitHeight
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
            objectName: "quick_switcher_search"
            Layout.fillWidth: true
            placeholderText: qsTrId("quickChatSwitcherTitle")
            leftPadding: searchIcon.width + 2 * Theme.spacingSmall
            AppIcon {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingSmall
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: Theme.iconSmall
                color: Theme.textSecondary
            }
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
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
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
                // The mouse moved onto the row selects it.
                hoverEnabled: true
                onHoveredChanged: {
                    if (hovered)
                        ListView.view.currentIndex = index
                }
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
