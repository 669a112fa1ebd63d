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
    readonly property int folderLoadingBadge: 10
    readonly property int telegramLoadingRing: 14
    readonly property int telegramChipHeight: 32
    // The line under the header while rows are scrolled up under it.
    readonly property int scrollEdgeHeight: 1

    onOpenRoomIdChanged: controller.openRoomId = openRoomId

    // The sync line's place is kept while the line shows, and after it goes until the pointer
    // leaves the list.
    property bool syncLineKept: false
    // A finger holds a pinned row to drag it.
    property bool touchReordering: false
    readonly property bool pointerOnList: listHover.hovered
    Component.onCompleted: updateSyncLinePlace()
    function updateSyncLinePlace() {
        if (controller.syncLineVisible)
            syncLineKept = true
        else if (!pointerOnList)
            syncLineKept = false
    }
    onPointerOnListChanged: updateSyncLinePlace()
    Connections {
        target: page.controller
        function onSyncStateChanged() { page.updateSyncLinePlace() }
    }

    function handleBack() {
        return controller.handleBack()
    }

    // The search shortcut and the narrow layout's search button.
    function startSearch() {
        controller.startSearch()
        searchField.forceActiveFocus()
    }

    // Ctrl+F: the search field, focused with its text selected, while the list is shown.
    SearchShortcutTarget {
        scope: page.app.shortcuts
        field: searchField
        current: page.visible
        onRevealRequested: page.controller.startSearch()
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
            // The chosen entry is drawn in its colour: no highlight slides after it.
            highlightFollowsCurrentItem: false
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
                onPressAndHold: page.openFolderMenu(index, mapToItem(page, pressX, pressY))
                // The rail stands on the page; only the entry under the pointer is tinted.
                background: Rectangle {
                    objectName: "chat_list_folder_background"
                    color: railEntry.hovered ? Theme.backgroundAlt : "transparent"
                    Behavior on color { ColorAnimation { duration: Theme.durationShort } }
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: (eventPoint) => page.openFolderMenu(
                        railEntry.index,
                        railEntry.mapToItem(page, eventPoint.position.x, eventPoint.position.y))
                }
                contentItem: Column {
                    spacing: Theme.spacingXSmall
                    AppIcon {
                        objectName: "chat_list_folder_icon"
                        anchors.horizontalCenter: parent.horizontalCenter
                        // As wide as the icon and as high as a line of the entry's large text,
                        // so the label sits under it at the same place whatever the icon: a
                        // column skips an item without width, such as an icon without name.
                        width: Theme.iconStandard
                        height: Theme.textLineHeight(Theme.textDisplay)
                        size: Theme.iconStandard
                        color: railEntry.modelData.selected ? Theme.primary : Theme.textSecondary
                        // A login's folder shows its avatar in place of the icon.
                        name: railEntry.modelData.isLogin ? "" : railEntry.modelData.icon

                        // Made only for a login's folder.
                        BoundLoader {
                            anchors.centerIn: parent
                            active: railEntry.modelData.isLogin
                            visible: active
                            source: "../components/TelegramLoginAvatar.qml"
                            properties: ({
                                objectName: "chat_list_folder_login_avatar",
                                size: Theme.iconStandard,
                                letter: railEntry.modelData.badgeLetter,
                                loading: railEntry.modelData.loading
                            })
                        }
                        FolderUnreadBadge {
                            // Over the icon's top right corner.
                            x: parent.width / 2 + Theme.spacingTiny
                            y: 0
                            count: railEntry.modelData.unread
                            quiet: railEntry.modelData.unreadQuiet
                            wide: page.wide
                        }
                        BusyIndicator {
                            objectName: "telegram_folder_loading_badge"
                            // At the icon's bottom right corner.
                            x: parent.width / 2 + Theme.spacingTiny
                            y: parent.height - height
                            width: page.folderLoadingBadge
                            height: page.folderLoadingBadge
                            padding: 0
                            visible: railEntry.modelData.loading && !railEntry.modelData.isLogin
                            running: visible
                        }
                    }
                    Label {
                        objectName: "chat_list_folder_label"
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

            UpdateBanner {
                Layout.fillWidth: true
                updates: page.app.updates
            }

            LockedHistoryBannerView {
                Layout.fillWidth: true
                banner: page.app.lockedHistoryBanner
            }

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
                ChatSearchField {
                    id: searchField
                    objectName: "chat_search_field"
                    Layout.fillWidth: true
                    hint: qsTrId("chatListSearchChats")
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

            // The sync line's place. When the line goes while the pointer is over the list,
            // the place stays until the pointer leaves, so the row under it does not move.
            Item {
                id: syncLinePlace
                objectName: "chat_list_sync_line_place"
                Layout.fillWidth: true
                Layout.fillHeight: false
                Layout.preferredHeight: page.syncLineKept
                                        ? syncLine.implicitHeight + Theme.spacingXSmall : 0
                clip: true

                RowLayout {
                    id: syncLine
                    objectName: "chat_list_sync_line"
                    visible: page.controller.syncLineVisible
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: Theme.spacingLarge
                    anchors.rightMargin: Theme.spacingLarge
                    spacing: Theme.spacingCompact
                    BusyIndicator {
                        objectName: "chat_list_sync_spinner"
                        visible: !page.controller.syncError
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        running: visible
                    }
                    Label {
                        objectName: "chat_list_sync_text"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        // Room for both lines, so the list below does not move when it wraps.
                        Layout.preferredHeight: 2 * implicitHeight / Math.max(1, lineCount)
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: Theme.textSmall
                        color: page.controller.syncError ? Theme.error : Theme.textSecondary
                        // Hidden, the line follows no sync round: each new text would lay it
                        // out and draw a frame of the window for nothing.
                        text: syncLine.visible ? page.controller.syncLine : ""
                    }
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
                // The chosen chip is drawn filled: no highlight slides after it.
                highlightFollowsCurrentItem: false
                model: page.controller.folders
                delegate: ItemDelegate {
                    id: chip
                    required property chatListFolder modelData
                    required property int index
                    objectName: "chat_list_chip_" + modelData.name
                    height: 36
                    leftPadding: Theme.spacingMedium
                    rightPadding: Theme.spacingMedium
                    onClicked: page.controller.selectFolder(index)
                    onPressAndHold: page.openFolderMenu(index, mapToItem(page, pressX, pressY))
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: (eventPoint) => page.openFolderMenu(
                            chip.index,
                            chip.mapToItem(page, eventPoint.position.x, eventPoint.position.y))
                    }
                    background: Rectangle {
                        objectName: "chat_list_chip_background"
                        radius: height / 2
                        color: chip.modelData.selected ? Theme.accent
                             : (chip.hovered ? Theme.backgroundAlt : Theme.inputFill)
                        Behavior on color { ColorAnimation { duration: Theme.durationShort } }
                    }
                    contentItem: Row {
                        spacing: Theme.spacingXSmall
                        // Made only for a login's folder.
                        BoundLoader {
                            anchors.verticalCenter: parent.verticalCenter
                            active: chip.modelData.isLogin
                            visible: active
                            source: "../components/TelegramLoginAvatar.qml"
                            properties: ({
                                size: Theme.iconSmall,
                                letter: chip.modelData.badgeLetter,
                                loading: chip.modelData.loading
                            })
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            font.weight: chip.modelData.selected ? 600 : 400
                            color: chip.modelData.selected ? Theme.onAccent : Theme.textPrimary
                            text: chip.modelData.label
                        }
                        BusyIndicator {
                            objectName: "telegram_folder_loading_badge"
                            anchors.verticalCenter: parent.verticalCenter
                            width: page.folderLoadingBadge
                            height: page.folderLoadingBadge
                            padding: 0
                            visible: chip.modelData.loading && !chip.modelData.isLogin
                            running: visible
                        }
                        FolderUnreadBadge {
                            anchors.verticalCenter: parent.verticalCenter
                            count: chip.modelData.unread
                            quiet: chip.modelData.unreadQuiet
                            wide: page.wide
                            // Stands out from the accent fill of the selected chip.
                            color: chip.modelData.selected ? Theme.onAccent : Theme.primary
                            countColor: chip.modelData.selected ? Theme.accent : Theme.onAccent
                        }
                    }
                }
            }

            // The bridge is still bringing in the Telegram folder's chats.
            RowLayout {
                objectName: "telegram_loading_row"
                visible: page.controller.telegramLoading
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingMedium
                Layout.rightMargin: Theme.spacingMedium
                Layout.topMargin: Theme.spacingSmall
                Layout.bottomMargin: Theme.spacingSmall
                spacing: Theme.spacingSmall
                BusyIndicator {
                    implicitWidth: page.telegramLoadingRing
                    implicitHeight: page.telegramLoadingRing
                    padding: 0
                    running: parent.visible
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.textSmall
                        text: qsTrId("chatListTelegramLoading")
                    }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.textSmall
                        color: Theme.textSecondary
                        text: page.controller.telegramChatsFound
                    }
                }
            }

            // The Telegram folder's chips: all its chats or one kind of them.
            ListView {
                id: telegramChips
                objectName: "telegram_filter_chips"
                visible: page.controller.telegramFolderActive && count > 0
                Layout.fillWidth: true
                Layout.preferredHeight: visible ? page.telegramChipHeight : 0
                Layout.topMargin: visible ? Theme.spacingCompact : 0
                orientation: ListView.Horizontal
                spacing: Theme.spacingCompact
                leftMargin: Theme.spacingMedium
                rightMargin: Theme.spacingMedium
                clip: true
                model: page.controller.telegramChips
                delegate: ItemDelegate {
                    id: kindChip
                    required property telegramKindChip modelData
                    objectName: "telegram_filter_" + modelData.name
                    height: page.telegramChipHeight
                    leftPadding: Theme.spacingMedium
                    rightPadding: Theme.spacingMedium
                    checked: modelData.selected
                    onClicked: page.controller.setTelegramSubFilter(modelData.kind)
                    background: Rectangle {
                        radius: height / 2
                        color: kindChip.modelData.selected ? Theme.accent
                             : (kindChip.hovered ? Theme.backgroundAlt : Theme.inputFill)
                    }
                    contentItem: Row {
                        spacing: Theme.spacingXSmall
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            color: kindChip.modelData.selected ? Theme.onAccent : Theme.textPrimary
                            text: kindChip.modelData.label
                        }
                        Label {
                            objectName: "telegram_filter_unread"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: kindChip.modelData.unread > 0
                            textFormat: Text.PlainText
                            font.weight: 600
                            color: kindChip.modelData.selected ? Theme.onAccent : Theme.primary
                            text: kindChip.modelData.unread
                        }
                    }
                }
            }

            // The edge between the fixed header and rows scrolled up under it.
            Rectangle {
                objectName: "chat_list_scroll_edge"
                Layout.fillWidth: true
                Layout.preferredHeight: page.scrollEdgeHeight
                color: Theme.divider
                opacity: page.controller.atTop ? 0 : 1
            }

            ListView {
                id: body
                objectName: "chat_list_body"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: page.controller.model
                // Only the rows in view are built; a row comes when it scrolls in.
                cacheBuffer: 0
                // A row that leaves the view is kept for the next one to come in: a chat that
                // a message brings up from below takes the row pushed out at the bottom.
                reuseItems: true
                // No row is drawn as current, so no highlight slides after it.
                highlightFollowsCurrentItem: false
                interactive: !page.touchReordering
                // Room under the last row, as the floating buttons of the narrow layout need.
                bottomMargin: page.floatingButtonsClearance
                onContentYChanged: page.controller.setScrollOffset(contentY - originY)
                HoverHandler { id: listHover }
                delegate: ChatListRowView {
                    avatarHelper: page.app.avatar
                    wide: page.wide
                    openRoomId: page.openRoomId
                    onActivated: (index) => page.controller.activateRow(index)
                    onInviteAccepted: (roomId) => page.controller.acceptInvite(roomId)
                    onInviteDeclined: (roomId) => page.controller.declineInvite(roomId)
                    listController: page.controller
                    swipeHolder: openSwipe
                    onMenuRequested: (roomId, position) => page.openRowMenu(
                        roomId, false, mapToItem(page, position.x, position.y))
                    onPinnedDropped: (roomId, offset, rowHeight, touch, pressAt) => {
                        // A finger let go where it took the row: that was a long press.
                        if (!page.controller.dropPinnedRow(roomId, offset, rowHeight) && touch)
                            page.openRowMenu(roomId, false, mapToItem(page, pressAt.x, pressAt.y))
                    }
                    onTouchReorderChanged: (on) => page.touchReordering = on
                }
            }
        }
    }

    // The one chat row whose swipe strip is open.
    QtObject {
        id: openSwipe
        property Item current: null
    }

    // The menus are built the first time they open.
    function openFolderMenu(index: int, position: point) {
        (folderMenu.popup() as FolderChipMenu).openFor(index, position)
    }
    function openRowMenu(roomId: string, folderMode: bool, position: point) {
        (rowMenu.popup() as ChatRowMenu).openFor(roomId, folderMode, position)
    }
    LazyPopup {
        id: folderMenu
        host: page
        source: Qt.resolvedUrl("FolderChipMenu.qml")
        properties: ({ controller: page.controller })
    }

    LazyPopup {
        id: rowMenu
        host: page
        source: Qt.resolvedUrl("ChatRowMenu.qml")
        properties: ({ controller: page.controller })
        // "More" opens the full menu where the short one was.
        onCreated: (popup) => {
            const menu = popup as ChatRowMenu
            let lastPosition = Qt.point(0, 0)
            menu.aboutToShow.connect(() => { lastPosition = Qt.point(menu.x, menu.y) })
            menu.moreRequested.connect(roomId => menu.openFor(roomId, true, lastPosition))
        }
    }

    // The questions the chat list asks about a chosen entry.
    readonly property sheetPlacement sheetPlacement: controller.sheetGeometry(
        Window.width > 0 ? Window.width : page.width,
        Window.height > 0 ? Window.height : page.height)
    property string askedRoomId: ""
    // The folders the folder sheet offers.
    property list<string> askedFolders: []

    Connections {
        target: page.controller
        function onMuteOptionsRequested(roomId: string) {
            page.askedRoomId = roomId
            (muteSheet.popup() as MuteDurationSheet).ask()
        }
        function onBlockConfirmationRequested(roomId: string, title: string) {
            page.askedRoomId = roomId
            const dialog = blockDialog.popup() as ChatConfirmDialog
            dialog.title = title
            dialog.ask()
        }
        function onFolderChoiceRequested(roomId: string, folders: list<string>) {
            page.askedRoomId = roomId
            page.askedFolders = folders
            const sheet = folderSheet.popup() as ChatChoiceSheet
            sheet.choices = folders.concat([qsTrId("chatMenuCreateFolder")])
            sheet.ask()
        }
        function onFolderNameRequested(roomId: string) {
            page.askedRoomId = roomId
            (folderNameDialog.popup() as ChatFolderNameDialog).ask()
        }
        function onFolderEditorRequested(tag: string) {
            const editor = folderEditor.popup() as ChatFolderEditorSheet
            editor.edit(page.controller.createFolderEditor(tag, editor))
        }
        function onContactSheetRequested(username: string) {
            const sheet = lookupSheet.popup() as AddContactSheet
            sheet.initialUsername = username
            sheet.controller = page.app.createAddContactSheet(username, sheet)
            sheet.open()
        }
    }

    // The questions are built (and their views compiled) the first time they are asked; they
    // follow the page's sheet placement.
    function followPlacement(popup) {
        popup.placement = Qt.binding(() => page.sheetPlacement)
    }
    LazyPopup {
        id: folderEditor
        host: page
        source: Qt.resolvedUrl("ChatFolderEditorSheet.qml")
        properties: ({ placement: page.sheetPlacement, avatarHelper: page.app.avatar })
        onCreated: (popup) => page.followPlacement(popup)
    }

    // The people search's look-up row: the typed user name in the contact sheet.
    LazyPopup {
        id: lookupSheet
        host: page
        source: Qt.resolvedUrl("AddContactSheet.qml")
        properties: ({ avatarHelper: page.app.avatar })
        onCreated: (popup) => {
            const sheet = popup as AddContactSheet
            sheet.placement = Qt.binding(() => page.app.contactSheetPlacement(sheet.windowWidth,
                                                                              sheet.windowHeight))
            sheet.resultChosen.connect(() => page.controller.contactSheetChanged())
        }
    }

    LazyPopup {
        id: muteSheet
        host: page
        source: Qt.resolvedUrl("MuteDurationSheet.qml")
        properties: ({ placement: page.sheetPlacement })
        onCreated: (popup) => {
            page.followPlacement(popup)
            (popup as MuteDurationSheet).durationChosen.connect(
                duration => page.controller.muteChatChosen(page.askedRoomId, duration))
        }
    }

    LazyPopup {
        id: blockDialog
        host: page
        source: Qt.resolvedUrl("ChatConfirmDialog.qml")
        properties: ({
            placement: page.sheetPlacement,
            okLabel: qsTrId("chatMenuBlock"),
            cancelLabel: qsTrId("cancel"),
            destructive: true
        })
        onCreated: (popup) => {
            page.followPlacement(popup)
            (popup as ChatConfirmDialog).confirmed.connect(
                () => page.controller.confirmBlock(page.askedRoomId))
        }
    }

    LazyPopup {
        id: folderSheet
        host: page
        source: Qt.resolvedUrl("ChatChoiceSheet.qml")
        properties: ({
            placement: page.sheetPlacement,
            title: qsTrId("chatMenuAddToFolder"),
            cancelLabel: qsTrId("cancel")
        })
        onCreated: (popup) => {
            page.followPlacement(popup)
            (popup as ChatChoiceSheet).chosen.connect(index => {
                if (index < page.askedFolders.length)
                    page.controller.addChatToFolder(page.askedRoomId, page.askedFolders[index])
                else
                    (folderNameDialog.popup() as ChatFolderNameDialog).ask()
            })
        }
    }

    LazyPopup {
        id: folderNameDialog
        host: page
        source: Qt.resolvedUrl("ChatFolderNameDialog.qml")
        properties: ({ placement: page.sheetPlacement })
        onCreated: (popup) => {
            page.followPlacement(popup)
            const nameDialog = popup as ChatFolderNameDialog
            nameDialog.nameEntered.connect(name => {
                if (page.controller.addChatToFolder(page.askedRoomId, name))
                    nameDialog.close()
                else
                    nameDialog.error = qsTrId("chatMenuEnterFolderName")
            })
        }
    }
}
