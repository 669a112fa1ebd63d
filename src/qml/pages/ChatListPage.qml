import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The chat list of the active account: header with the sync state, the search field, the
// folders (chips when narrow, a rail when wide) and the rows of the controller's model.
Item {
    id: page
    objectName: "chat_list_page"

    required property var app
    property bool wide: width > 840
    property string openRoomId: ""
    readonly property var controller: app.createChatListPage()
    readonly property var colors: app.settings.colors
    readonly property var strings: app.settings.strings
    readonly property color primaryColor: app.settings.primaryColor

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
                required property var modelData
                required property int index
                objectName: "chat_list_folder_" + (modelData.tag !== "" ? modelData.tag : modelData.filter)
                width: ListView.view.width
                height: 72
                hoverEnabled: true
                ToolTip.visible: hovered && modelData.filter !== "tag"
                ToolTip.text: modelData.label
                onClicked: page.controller.selectFolder(index)
                contentItem: Column {
                    spacing: 4
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        font.pixelSize: 22
                        color: railEntry.modelData.selected ? page.primaryColor : page.colors.textSecondary
                        text: railEntry.modelData.icon === "forum" ? "💬"
                            : railEntry.modelData.icon === "person" ? "👤"
                            : railEntry.modelData.icon === "group" ? "👥"
                            : railEntry.modelData.icon === "telegram" ? "✈" : "📁"
                    }
                    Label {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: railEntry.modelData.selected ? page.primaryColor : page.colors.textPrimary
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
                        objectName: "chat_list_back_button"
                        anchors.centerIn: parent
                        visible: page.controller.showArchived
                        text: page.wide ? "←" : "‹ " + page.strings.back
                        onClicked: page.controller.closeArchive()
                    }
                }
                Label {
                    objectName: "chat_list_title"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 18
                    font.weight: 600
                    color: page.colors.textPrimary
                    text: page.controller.title
                }
                Item {
                    Layout.preferredWidth: 48
                    Layout.fillHeight: true
                    ToolButton {
                        objectName: page.wide ? "start_chat_button" : "start_chat_fab"
                        anchors.centerIn: parent
                        visible: !page.controller.showArchived
                        text: "✎"
                        ToolTip.visible: hovered
                        ToolTip.text: page.strings.newMessage
                        onClicked: newChatMenu.open()
                        Menu {
                            id: newChatMenu
                            y: parent.height
                            MenuItem {
                                text: page.strings.chatListNewGroup
                                onTriggered: page.app.router.go("/rooms/newgroup")
                            }
                            MenuItem {
                                text: page.strings.chatListNewChat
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
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                spacing: 4
                TextField {
                    id: searchField
                    objectName: "chat_search_field"
                    Layout.fillWidth: true
                    placeholderText: page.strings.chatListSearchChats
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
                    objectName: "chat_search_button"
                    text: page.controller.searchActive ? "✕" : "⌕"
                    ToolTip.visible: hovered
                    ToolTip.text: page.controller.searchActive ? page.strings.cancel : page.strings.search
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
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 4
                spacing: 6
                BusyIndicator {
                    visible: !page.controller.syncError
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    running: visible
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: page.controller.syncError ? page.colors.error : page.colors.textSecondary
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
                Layout.topMargin: 6
                orientation: ListView.Horizontal
                spacing: 6
                leftMargin: 12
                rightMargin: 12
                clip: true
                model: page.controller.folders
                delegate: Button {
                    required property var modelData
                    required property int index
                    objectName: "chat_list_chip_" + (modelData.tag !== "" ? modelData.tag : modelData.filter)
                    height: 36
                    flat: !modelData.selected
                    highlighted: modelData.selected
                    text: modelData.label
                    onClicked: page.controller.selectFolder(index)
                }
            }

            ListView {
                id: body
                objectName: "chat_list_body"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: page.controller.model
                footer: Item { width: 1; height: 88 }
                delegate: ChatListRow {
                    colors: page.colors
                    strings: page.strings
                    avatarHelper: page.app.avatar
                    primaryColor: page.primaryColor
                    wide: page.wide
                    openRoomId: page.openRoomId
                    activate: function(index) { page.controller.activateRow(index) }
                }
            }
        }
    }
}
