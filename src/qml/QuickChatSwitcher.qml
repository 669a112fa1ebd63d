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
    required property AvatarHelper avatarHelper
    readonly property QuickChatSwitcherModel model: scope ? scope.switcher : null
    readonly property int rowHeight: 52
    readonly property int avatarSize: 40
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
                required property bool archived
                required property bool current
                required property string avatarUrl
                required property bool savedMessages
                required property bool service
                required property bool muted
                required property int unreadCount
                required property bool unreadDot
                objectName: "quick_chat_switcher_row_" + index
                width: ListView.view.width
                height: Math.max(dialog.rowHeight, implicitHeight)
                highlighted: ListView.isCurrentItem
                // The selected row has the hover colour, so the badge keeps its own colours.
                background: Rectangle {
                    objectName: "quick_chat_switcher_row_background"
                    color: row.highlighted ? Theme.backgroundAlt : "transparent"
                }
                onClicked: dialog.choose(index)
                // The mouse moved onto the row selects it.
                hoverEnabled: true
                onHoveredChanged: {
                    if (hovered)
                        ListView.view.currentIndex = index
                }
                contentItem: RowLayout {
                    spacing: Theme.spacingMedium
                    Item {
                        Layout.preferredWidth: dialog.avatarSize
                        Layout.preferredHeight: dialog.avatarSize
                        Layout.alignment: Qt.AlignVCenter
                        Avatar {
                            objectName: "quick_chat_switcher_row_avatar"
                            visible: !row.savedMessages
                            helper: dialog.avatarHelper
                            name: row.name
                            uri: row.avatarUrl
                            size: dialog.avatarSize
                            backgroundColor: row.service ? Theme.primary : "transparent"
                        }
                        Rectangle {
                            objectName: "quick_chat_switcher_row_saved"
                            visible: row.savedMessages
                            anchors.fill: parent
                            radius: width / 2
                            color: Theme.primary
                            AppIcon {
                                anchors.centerIn: parent
                                size: dialog.avatarSize / 2
                                color: Theme.onAccent
                                name: "bookmark"
                            }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 0
                        Label {
                            objectName: "quick_chat_switcher_row_name"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.weight: row.current ? Font.Bold : Font.Normal
                            color: Theme.textPrimary
                            text: row.name
                        }
                    }
                    AppIcon {
                        objectName: "quick_chat_switcher_row_muted"
                        visible: row.muted
                        Layout.alignment: Qt.AlignVCenter
                        name: "notifications_off"
                        size: Theme.iconTiny
                        color: Theme.textSecondary
                    }
                    AppIcon {
                        visible: row.archived
                        Layout.alignment: Qt.AlignVCenter
                        name: "archive"
                        size: Theme.iconSmall
                        color: Theme.textSecondary
                    }
                    ChatUnreadBadge {
                        objectName: "quick_chat_switcher_row_unread"
                        Layout.alignment: Qt.AlignVCenter
                        count: row.unreadCount
                        dot: row.unreadDot
                        muted: row.muted
                    }
                }
            }
        }
    }
}
