pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The chat list of the active account: header with the sync state, the search field, the
// folders (chips when narrow, a rail when wide) and the rows of the controller's model.
Item {
    id: page
    objectName: "chat_list_page"

    required property ChatApp app
    property bool wide: Theme.isWide(width)
    property string openRoomId: ""
    readonly property ChatListController controller: app.createChatListPage(page)
    // Room under the last row for the narrow layout's floating navigation bar and search
    // button.
    readonly property int floatingButtonsClearance: 88

    onOpenRoomIdChanged: controller.openRoomId = openRoomId

    function handleBack() {
        return controller.handleBack()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // Wide: the folders as a rail on the left.
        ListView {
            id: rail
            objectName: "chat_list_folder_rail"
            visible: page.wide
            Layout.preferredWidth: 96
            Layout.fillHeight: true
            clip: true
            model: page.controller.folders
            delegate: ItemDelegate {
                id: railEntry
                required property chatListFolder modelData
                required property int index
                objectName: "chat_list_folder_" + modelData.name
                width: ListView.view.width
                height: 72
                hoverEnabled: true
                ToolTip.visible: hovered && !modelData.isTag
                ToolTip.text: modelData.label
                onClicked: page.controller.selectFolder(index)
                contentItem: Column {
                    spacing: Theme.spacingXSmall
                    AppIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        // As high as a line of the entry's large text, so the label sits
                        // under it at the same place whatever the icon.
                        height: Theme.textLineHeight(Theme.textDisplay)
                        size: Theme.iconStandard
                        color: railEntry.modelData.selected ? Theme.primary : Theme.textSecondary
                        name: railEntry.modelData.icon
                    }
                    Label {
                        textFormat: Text.PlainText
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        font.pixelSize: Theme.textSmall
                        color: railEntry.modelData.selected ? Theme.primary : Theme.textPrimary
                        text: railEntry.modelData.label
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Header: back button or spacer, title, new-message button or spacer.
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                Layout.fillHeight: false
                spacing: 0

                Item {
                    Layout.preferredWidth: 48
                    Layout.fillHeight: true
                    ToolButton {
                        id: backButton
                        objectName: "chat_list_back_button"
                        anchors.centerIn: parent
                        visible: page.controller.showArchived
                        // Wide: the back icon alone; narrow: a chevron with "Back".
                        text: page.wide ? "" : qsTrId("back")
                        contentItem: Row {
                            spacing: Theme.spacingTiny
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: page.wide ? "arrow_back" : "chevron_left"
                                color: backButton.palette.buttonText
                            }
                            Label {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                visible: text !== ""
                                text: backButton.text
                                color: backButton.palette.buttonText
                            }
                        }
                        onClicked: page.controller.closeArchive()
                    }
                }
                Label {
                    objectName: "chat_list_title"
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.textHeadline
                    font.weight: 600
                    color: Theme.textPrimary
                    text: page.controller.title
                }
                Item {
                    Layout.preferredWidth: 48
                    Layout.fillHeight: true
                    ToolButton {
                        id: startChatButton
                        objectName: page.wide ? "start_chat_button" : "start_chat_fab"
                        anchors.centerIn: parent
                        // Only entries whose page exists are offered.
                        readonly property bool newGroupShown:
                            page.app.router.hasView("/rooms/newgroup")
                        readonly property bool newChatShown:
                            page.app.router.hasView("/rooms/newprivatechat")
                        visible: !page.controller.showArchived && (newGroupShown || newChatShown)
                        contentItem: AppIcon {
                            name: "edit"
                            size: Theme.iconMedium
                            color: startChatButton.palette.buttonText
                        }
                        ToolTip.visible: hovered
                        ToolTip.text: qsTrId("newMessage")
                        onClicked: newChatMenu.open()
                        Menu {
                            id: newChatMenu
                            y: parent.height
                            MenuItem {
                                visible: startChatButton.newGroupShown
                                height: visible ? implicitHeight : 0
                                text: qsTrId("chatListNewGroup")
                                onTriggered: page.app.router.go("/rooms/newgroup")
                            }
                            MenuItem {
                                objectName: "new_private_chat_entry"
                                visible: startChatButton.newChatShown
                                height: visible ? implicitHeight : 0
                                text: qsTrId("chatListNewChat")
                                onTriggered: page.app.router.go("/rooms/newprivatechat")
                            }
                        }
                    }
                }
            }

            // Search field, then the sync line while the account is not in sync.
            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.leftMargin: Theme.spacingMedium
                Layout.rightMargin: Theme.spacingMedium
                spacing: Theme.spacingXSmall
                TextField {
                    id: searchField
                    objectName: "chat_search_field"
                    Layout.fillWidth: true
                    placeholderText: qsTrId("chatListSearchChats")
                    onTextEdited: page.controller.search(text)
                    Connections {
                        target: page.controller
                        function onSearchChanged() {
                            if (searchField.text !== page.controller.searchText)
                                searchField.text = page.controller.searchText
                        }
                    }
                }
                ToolButton {
                    id: searchButton
                    objectName: "chat_search_button"
                    // As high as a line of the button's text, so the row keeps its height.
                    implicitHeight: Theme.textLineHeight(Theme.platformTextSize) + topPadding + bottomPadding
                    contentItem: AppIcon {
                        name: page.controller.searchActive ? "close" : "search"
                        size: Theme.iconMedium
                        color: searchButton.palette.buttonText
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: page.controller.searchActive ? qsTrId("cancel") : qsTrId("search")
                    onClicked: {
                        if (page.controller.searchActive)
                            page.controller.cancelSearch()
                        else {
                            page.controller.startSearch()
                            searchField.forceActiveFocus()
                        }
                    }
                }
            }
            RowLayout {
                objectName: "chat_list_sync_line"
                visible: page.controller.syncLineVisible
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.leftMargin: Theme.spacingLarge
                Layout.rightMargin: Theme.spacingLarge
                Layout.topMargin: Theme.spacingXSmall
                spacing: Theme.spacingCompact
                BusyIndicator {
                    visible: !page.controller.syncError
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    running: visible
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    // Room for both lines, so the list below does not move when it wraps.
                    Layout.preferredHeight: 2 * implicitHeight / Math.max(1, lineCount)
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: Theme.textSmall
                    color: page.controller.syncError ? Theme.error : Theme.textSecondary
                    text: page.controller.syncLine
                }
            }

            // Narrow: the folders as chips over the list.
            ListView {
                id: chips
                objectName: "chat_list_folder_chips"
                visible: !page.wide && !page.controller.showArchived
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                Layout.topMargin: Theme.spacingCompact
                orientation: ListView.Horizontal
                spacing: Theme.spacingCompact
                leftMargin: Theme.spacingMedium
                rightMargin: Theme.spacingMedium
                clip: true
                model: page.controller.folders
                delegate: Button {
                    id: chip
                    required property chatListFolder modelData
                    required property int index
                    objectName: "chat_list_chip_" + modelData.name
                    height: 36
                    flat: !modelData.selected
                    highlighted: modelData.selected
                    text: modelData.label
                    onClicked: page.controller.selectFolder(index)
                    // A tag's folder is named by the user.
                    contentItem: Label {
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        font: chip.font
                        color: chip.highlighted ? chip.palette.highlightedText
                                                : chip.palette.buttonText
                        text: chip.text
                    }
                }
            }

            ListView {
                id: body
                objectName: "chat_list_body"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: page.controller.model
                // Room under the last row, as the floating buttons of the narrow layout need.
                bottomMargin: page.floatingButtonsClearance
                delegate: ChatListRowView {
                    avatarHelper: page.app.avatar
                    wide: page.wide
                    openRoomId: page.openRoomId
                    onActivated: (index) => page.controller.activateRow(index)
                    onInviteAccepted: (roomId) => page.controller.acceptInvite(roomId)
                    onInviteDeclined: (roomId) => page.controller.declineInvite(roomId)
                }
            }
        }
    }
}
