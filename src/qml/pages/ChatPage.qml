pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import ZaviVari

// The chat page of one room: its name, the timeline with the jump buttons, and the composer.
// Everything it shows comes from the page controller; it reports what the user sees and
// types back to it.
Item {
    id: page
    objectName: "chat_page"

    required property ChatApp app
    // The room shown, and the event the page opens at ("" for the newest).
    property string roomId: ""
    property string eventId: ""
    // What the page does once on arriving (the router's action), "" for nothing.
    property string action: ""
    // The page's state, made for the room; null when the account does not know the room.
    property ChatPageController controller: roomId !== ""
                                            ? app.createChatPage(roomId, eventId, page) : null
    // The wide layout goes by the window, not by the page beside the chat list.
    readonly property bool wide: Theme.isWide(Window.width > 0 ? Window.width : width)

    function handleBack() {
        return controller ? controller.escape() : false
    }

    // The user is reading the page: it is shown, the current page of its stack, its window is
    // the active one and the app lock does not cover it.
    readonly property bool pageActive: visible && Window.active
                                       && (StackView.view === null
                                           || StackView.status === StackView.Active)
                                       && !(app.appLock && app.appLock.locked)
    onPageActiveChanged: if (controller) controller.setPageActive(pageActive)

    onWidthChanged: if (controller) controller.setWindowWidth(Window.width)
    Component.onCompleted: {
        if (controller) {
            controller.setWindowWidth(Window.width)
            controller.setAppActive(ApplicationState.active)
            controller.setPageActive(pageActive)
            if (action !== "")
                controller.runArrivalAction(action)
        }
    }
    Component.onDestruction: if (controller) controller.close()

    Connections {
        target: ApplicationState
        function onStateChanged() {
            if (page.controller)
                page.controller.setAppActive(ApplicationState.active)
        }
    }

    // Printable keys typed anywhere on the page go into the composer.
    Keys.onPressed: (event) => {
        if (page.controller)
            event.accepted = page.controller.pageKey(event.key, event.modifiers, event.text)
    }

    Rectangle {
        id: pageBackground
        anchors.fill: parent
        color: Theme.background
    }

    // A room the account does not know (any more): a page of its own saying so.
    Item {
        objectName: "chat_page_missing_room_page"
        anchors.fill: parent
        visible: !page.controller

        Label {
            objectName: "chat_page_missing_room_title"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: Theme.spacingMedium
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: Theme.textHeadline
            font.weight: Font.DemiBold
            horizontalAlignment: page.wide ? Text.AlignLeft : Text.AlignHCenter
            color: Theme.textPrimary
            text: qsTrId("chatPageOops")
        }

        Label {
            objectName: "chat_page_missing_room"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            padding: Theme.spacingLarge
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: qsTrId("chatNotParticipating")
        }
    }

    BoundLoader {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: detailsColumn.left
        active: page.controller !== null
        sourceComponent: body
    }

    // The room's details beside the chat in an extra-wide window: the partner's profile of a
    // direct chat, else the room's information page; its close control hides the column.
    Item {
        id: detailsColumn
        objectName: "chat_details_column"
        readonly property bool shown: page.controller !== null
                                      && page.controller.detailsColumnVisible
        readonly property int columnWidth: 380
        readonly property int dividerWidth: 1
        readonly property string partner: shown ? page.app.chatDetailsPartner(page.roomId) : ""
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: shown ? columnWidth : 0
        visible: shown

        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: detailsColumn.dividerWidth
            color: Theme.divider
        }
        BoundLoader {
            anchors.fill: parent
            anchors.leftMargin: detailsColumn.dividerWidth
            active: detailsColumn.shown
            sourceComponent: detailsColumn.partner !== "" ? columnProfile : columnRoomInfo
        }
        Component {
            id: columnProfile
            UserProfilePage {
                app: page.app
                userId: detailsColumn.partner
                roomId: page.roomId
                closeable: true
                onBackRequested: page.controller.toggleDetailsColumn()
            }
        }
        Component {
            id: columnRoomInfo
            GroupDetailsPage {
                app: page.app
                roomId: page.roomId
                closeable: true
                onBackRequested: page.controller.toggleDetailsColumn()
            }
        }
    }

    Component {
        id: body

        Item {
            id: content
            anchors.fill: parent
            readonly property ChatPageController controller: page.controller
            readonly property real textScale: controller.fontSizeFactor > 0
                                              ? controller.fontSizeFactor : 1
            // The app bar's least height, and that of a banner under it: a line of text at
            // the reader's size with room around it.
            readonly property int appBarMinimumHeight: page.wide ? 52 : 44
            readonly property int bannerMinimumHeight:
                Math.max(48, Math.round(20 * textScale) + 16)

            Component.onCompleted: composerBar.focusField()

            // Links tapped in messages open through the app's link rules; failed message
            // actions show as an app message.
            Connections {
                target: content.controller.messageDisplay
                function onOpenLinkRequested(url: string, shownText: string) {
                    page.app.openLink(url, shownText)
                }
                function onActionFailed(message: string) {
                    page.app.showAppMessage(message)
                }
                function onPictureViewRequested(source: string) {
                    pictureViewer.source = source
                    pictureViewer.open()
                }
                function onMediaViewRequested(eventId: string) {
                    mediaViewer.openOn(eventId)
                }
                function onSaveRequested(eventId: string) {
                    content.controller.onMessageAction(eventId, MessageAction.Value.save)
                }
                function onCallRequested(eventId: string) {
                    content.controller.openCall(eventId)
                }
                function onLocationViewRequested(latitude: real, longitude: real, name: string) {
                    locationPage.view = content.controller.createLocationView(latitude, longitude,
                                                                              name, locationPage)
                    if (locationPage.view)
                        locationPage.open()
                }
            }
            LocationViewPage {
                id: locationPage
                onMessageShown: (text) => page.app.showAppMessage(text)
                onClosed: {
                    if (locationPage.view)
                        locationPage.view.destroy()
                    locationPage.view = null
                }
            }

            PictureViewer {
                id: pictureViewer
            }

            MediaViewer {
                id: mediaViewer
                display: content.controller.messageDisplay
                controller: content.controller
                avatarHelper: page.app.avatar
            }

            // The questions the page asks before it acts, and its failures.
            Connections {
                target: content.controller
                function onErrorReported(text: string) {
                    page.app.showAppMessage(text)
                }
                function onDeleteConfirmationRequested(count: int, mayDeleteForEveryone: bool,
                                                       directChat: bool, name: string) {
                    deleteDialog.title = content.controller.deleteDialogTitle()
                    deleteDialog.choiceLabel = content.controller.deleteDialogChoiceLabel()
                    deleteDialog.ask()
                }
                function onUnpinConfirmationRequested(eventId: string) {
                    unpinDialog.eventId = eventId
                    unpinDialog.ask()
                }
                function onSeenByRequested(eventId: string) {
                    seenBySheet.readers = content.controller.seenBy(eventId)
                    seenBySheet.open()
                }
                function onSearchPeopleReady() {
                    ++searchPeopleSheet.loads
                    searchPeopleSheet.show()
                }
                function onReactionPickerRequested(eventId: string) {
                    reactionPicker.eventId = eventId
                    reactionPicker.picker = content.controller.createEmojiPicker(reactionPicker)
                    reactionPicker.emotes = content.controller.createImagePackPicker(reactionPicker,
                                                                                    true)
                    reactionPicker.open()
                }
                function onNoticeShown(text: string) {
                    page.app.showAppMessage(text)
                }
                function onForwardChooserOpened(chooser: ForwardChooser) {
                    forwardSheet.chooser = chooser
                    forwardSheet.open()
                }
                function onCameraRequested() {
                    cameraDialog.open()
                }
                function onSendLocationRequested() {
                    locationSheet.sending = content.controller.createSendLocation(locationSheet)
                    if (locationSheet.sending)
                        locationSheet.open()
                }
                function onReportCaseRequested() {
                    reportCaseSheet.form = content.controller.createReportCase(reportCaseSheet)
                    if (reportCaseSheet.form)
                        reportCaseSheet.open()
                }
                function onPollCreationRequested() {
                    pollSheet.creation = content.controller.createPollCreation(pollSheet)
                    if (pollSheet.creation)
                        pollSheet.open()
                }
                function onJumpToDateDialogRequested(firstDayMs: real, initialDayMs: real,
                                                     lastDayMs: real) {
                    jumpToDateDialog.ask(firstDayMs, initialDayMs, lastDayMs)
                }
                // The details page, once the app has one.
                function onDetailsPageRequested(location: string) {
                    if (page.app.router.hasView(location))
                        page.app.router.go(location)
                }
                function onFilePickerRequested(mediaOnly: bool) {
                    pickDialog.nameFilters = mediaOnly
                        ? [qsTrId("chatPhotoOrVideo") + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.mp4 *.webm *.mov *.mkv)"]
                        : []
                    content.controller.setFilePickerOpen(true)
                    pickDialog.open()
                }
                function onSendFileDialogOpened(files: SendFileDialogController) {
                    const shown = sendFileDialogComponent.createObject(page, { files: files })
                    shown.closed.connect(() => shown.destroy())
                    shown.open()
                }
                function onSaveAttachmentRequested(eventId: string, suggestedName: string) {
                    saveDialog.eventId = eventId
                    saveDialog.selectedFile = saveDialog.currentFolder + "/"
                                              + encodeURIComponent(suggestedName)
                    saveDialog.open()
                }
                function onAttachmentSaved(eventId: string, message: string) {
                    page.app.showAppMessage(message)
                }
            }

            // Where the page's sheets go: a dialog in the wide layout, else a bottom sheet.
            readonly property sheetPlacement sheetPlacement: controller.sheetGeometry(
                Window.width > 0 ? Window.width : page.width,
                Window.height > 0 ? Window.height : page.height, 0, false)

            ChatConfirmDialog {
                id: deleteDialog
                placement: content.sheetPlacement
                okLabel: qsTrId("messageDelete")
                cancelLabel: qsTrId("cancel")
                destructive: true
                onConfirmed: (forEveryone) => content.controller.redactSelectedEvents(forEveryone)
            }

            ChatSearchPeopleSheet {
                id: searchPeopleSheet
                placement: content.sheetPlacement
                controller: content.controller
                avatarHelper: page.app.avatar
                onChosen: (userId, name) => content.controller.search.setSender(userId, name)
                // Chosen or not, typing goes on in the search field.
                onClosed: searchBar.focusField()
            }

            SeenBySheet {
                id: seenBySheet
                placement: content.sheetPlacement
                avatarHelper: page.app.avatar
            }

            ReactionPickerSheet {
                id: reactionPicker
                placement: content.sheetPlacement
                onPicked: (eventId, key) => content.controller.reactWith(eventId, key)
            }

            ForwardChooserSheet {
                id: forwardSheet
                placement: content.sheetPlacement
                avatarHelper: page.app.avatar
                onChatOpened: (roomId) => page.app.router.go("/rooms/" + roomId)
            }

            ChatConfirmDialog {
                id: unpinDialog
                property string eventId: ""
                placement: content.sheetPlacement
                title: qsTrId("messageActionUnpin")
                message: qsTrId("messageUnpinQuestion")
                okLabel: qsTrId("messageActionUnpin")
                cancelLabel: qsTrId("cancel")
                onConfirmed: content.controller.unpinEvent(eventId)
            }

            SendLocationDialog {
                id: locationSheet
                placement: content.sheetPlacement
                onClosed: {
                    if (locationSheet.sending)
                        locationSheet.sending.destroy()
                    locationSheet.sending = null
                }
            }

            ReportCaseSheet {
                id: reportCaseSheet
                placement: content.sheetPlacement
                onClosed: {
                    // A send still running finishes by itself and finds the form gone.
                    if (reportCaseSheet.form)
                        reportCaseSheet.form.destroy()
                    reportCaseSheet.form = null
                }
            }

            PollCreationSheet {
                id: pollSheet
                placement: content.sheetPlacement
                onClosed: {
                    if (pollSheet.creation)
                        pollSheet.creation.destroy()
                    pollSheet.creation = null
                }
            }

            JumpToDateDialog {
                id: jumpToDateDialog
                placement: content.sheetPlacement
                onPicked: (dayMs) => content.controller.jumpToDatePicked(dayMs)
                onCancelled: content.controller.jumpToDateCancelled()
            }

            // The chat menu's questions.
            Connections {
                target: content.controller
                function onMuteOptionsRequested() {
                    muteSheet.ask()
                }
                function onLeaveConfirmationRequested(title: string, message: string) {
                    leaveDialog.title = title
                    leaveDialog.message = message
                    leaveDialog.ask()
                }
                function onClearChatConfirmationRequested() {
                    clearDialog.ask()
                }
                function onRingChoiceRequested(members: int) {
                    ringSheet.everyoneDetail = content.controller.ringEveryoneDetail(members)
                    ringSheet.everyoneEnabled = content.controller.ringEveryoneEnabled(members)
                    ringSheet.ask()
                }
                function onMessageInfoRequested(eventId: string) {
                    messageInfo.show(eventId)
                }
                function onRoomOpenRequested(location: string) {
                    page.app.router.go(location)
                }
                function onLeftChat() {
                    page.app.router.go("/rooms")
                }
            }

            MuteDurationSheet {
                id: muteSheet
                placement: content.sheetPlacement
                onDurationChosen: (duration) => content.controller.muteChosen(duration)
            }

            RingModeChooser {
                id: ringSheet
                placement: content.sheetPlacement
                title: qsTrId("chatVoiceCall")
                onChosen: (ringEveryone) => content.controller.ringChosen(ringEveryone)
                onDismissed: content.controller.ringDismissed()
            }

            ChatConfirmDialog {
                id: leaveDialog
                placement: content.sheetPlacement
                okLabel: leaveDialog.title
                cancelLabel: qsTrId("cancel")
                destructive: true
                onConfirmed: content.controller.leaveChat()
            }

            ChatConfirmDialog {
                id: clearDialog
                placement: content.sheetPlacement
                title: qsTrId("chatClearDeveloperTitle")
                message: qsTrId("chatClearDeveloperMessage")
                okLabel: qsTrId("chatClearChat")
                cancelLabel: qsTrId("cancel")
                destructive: true
                onConfirmed: content.controller.clearDevelopersChat()
            }

            PinnedEventsList {
                id: pinnedList
                placement: content.sheetPlacement
                controller: content.controller
            }

            MessageInfoPage {
                id: messageInfo
                placement: content.sheetPlacement
                controller: content.controller
                avatarHelper: page.app.avatar
            }

            FileDialog {
                id: pickDialog
                fileMode: FileDialog.OpenFiles
                onAccepted: {
                    content.controller.setFilePickerOpen(false)
                    content.controller.openSendFileDialog(selectedFiles)
                }
                onRejected: content.controller.setFilePickerOpen(false)
            }

            CameraCaptureDialog {
                id: cameraDialog
                controller: content.controller
            }

            Component {
                id: sendFileDialogComponent
                SendFileDialog {}
            }

            // Files dropped on the page; an open send-file dialog takes them itself.
            DropArea {
                objectName: "chat_drop_area"
                anchors.fill: parent
                onEntered: (drag) => { drag.accepted = content.controller.acceptsDrag() }
                onDropped: (drop) => content.controller.onFilesDropped(drop.urls)
            }

            FileDialog {
                id: saveDialog
                property string eventId: ""
                title: qsTrId("messageActionSaveFile")
                fileMode: FileDialog.SaveFile
                onAccepted: content.controller.saveAttachment(eventId, selectedFile)
            }

            // The messages run on under the header and the bars under it, and under the
            // composer: the timeline keeps its first and last rows clear of them, and the
            // header's glass shows the messages behind it.
            Item {
                id: chatArea
                anchors.fill: parent

                // What the glass of the header and of the jump buttons shows blurred: the
                // chat's background and wallpaper, and the messages over them.
                Item {
                    id: messagesLayer
                    objectName: "chat_messages_layer"
                    anchors.fill: parent

                    // The chosen chat background, and over it the account's wallpaper,
                    // filling the area behind the messages.
                    ChatWallpaperBackground {
                        anchors.fill: parent
                        settings: page.app.settings
                    }
                    Image {
                        objectName: "chat_wallpaper"
                        anchors.fill: parent
                        visible: content.controller.wallpaper.source !== ""
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                        clip: true
                        opacity: content.controller.wallpaper.opacity
                        source: content.controller.wallpaper.source
                    }

                    ChatTimelineView {
                        id: timeline
                        anchors.fill: parent
                        anchors.leftMargin: page.wide ? Theme.spacingSmall : 0
                        anchors.rightMargin: page.wide ? Theme.spacingSmall : 0
                        controller: content.controller
                        avatarHelper: page.app.avatar
                        wide: page.wide
                        coveredTop: topBars.height
                        composerHeight: composerArea.height
                    }
                }

                // Placeholder bubbles, a light band sweeping over them, until the
                // timeline is open; below the header.
                ShimmerSweep {
                    id: chatLoading
                    objectName: "chat_loading"
                    anchors.fill: parent
                    anchors.topMargin: topBars.height
                    visible: content.controller.loading
                    running: visible
                    Column {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: Theme.spacingLarge
                        spacing: Theme.spacingMedium
                        Repeater {
                            // The placeholders' widths, as shares of the timeline's.
                            model: [0.55, 0.35, 0.6, 0.45, 0.3, 0.5]
                            delegate: ShimmerShape {
                                required property int index
                                required property real modelData
                                sweep: chatLoading
                                x: index % 2 === 1 ? parent.width - width : 0
                                width: parent.width * modelData
                                height: Theme.controlSize
                                radius: Theme.radiusLarge
                            }
                        }
                    }
                }

                // A frosted backing under the jump buttons, over the messages.
                FrostedPanel {
                    objectName: "chat_jump_buttons_panel"
                    visible: mentionButton.visible || latestButton.visible
                    x: jumpButtons.x - Theme.spacingXSmall
                    y: jumpButtons.y - Theme.spacingXSmall
                    width: jumpButtons.width + 2 * Theme.spacingXSmall
                    height: jumpButtons.height + 2 * Theme.spacingXSmall
                    radius: width / 2
                    backdrop: messagesLayer
                    elevated: true
                }

                // The two jump buttons.
                Column {
                    id: jumpButtons
                    anchors.right: parent.right
                    anchors.bottom: composerArea.top
                    anchors.margins: Theme.spacingMedium
                    spacing: Theme.spacingMedium
                    RoundButton {
                        id: mentionButton
                        objectName: "chat_go_to_mention"
                        width: Theme.controlSize
                        height: Theme.controlSize
                        // The spinner that stands in for the icon while the search runs.
                        readonly property int spinnerSize: 20
                        readonly property bool searching:
                            content.controller.mentionSearchRunning
                        visible: content.controller.mentionCount > 0
                        // One search at a time: the button waits for the running one.
                        enabled: !searching
                        text: String(content.controller.mentionCount)
                        contentItem: Row {
                            spacing: Theme.spacingTiny
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !mentionButton.searching
                                name: "alternate_email"
                                size: Theme.iconSmall
                                color: mentionButton.palette.buttonText
                            }
                            BusyIndicator {
                                objectName: "chat_go_to_mention_busy"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: mentionButton.searching
                                running: visible
                                width: mentionButton.spinnerSize
                                height: mentionButton.spinnerSize
                                padding: 0
                            }
                            Label {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: mentionButton.text
                                color: mentionButton.palette.buttonText
                            }
                        }
                        ToolTip.visible: hovered
                        ToolTip.text: qsTrId("chatGoToMention")
                        onClicked: content.controller.jumpToNextMention()
                    }
                    RoundButton {
                        id: latestButton
                        objectName: "chat_scroll_to_latest"
                        width: Theme.controlSize
                        height: Theme.controlSize
                        visible: content.controller.showLatest
                        text: content.controller.unreadBelowCount > 0
                              ? String(content.controller.unreadBelowCount) : ""
                        contentItem: Row {
                            spacing: Theme.spacingTiny
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "arrow_downward"
                                size: Theme.iconSmall
                                color: latestButton.palette.buttonText
                            }
                            Label {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                visible: text !== ""
                                text: latestButton.text
                                color: latestButton.palette.buttonText
                            }
                        }
                        ToolTip.visible: hovered
                        ToolTip.text: qsTrId("chatGoToLatest")
                        onClicked: content.controller.jumpToLatest()
                    }
                }

                Rectangle {
                    id: composerArea
                    objectName: "chat_composer_area"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    // A replaced room offers its successor; a direct chat whose partner
                    // left offers to invite them back; else the composer or why not.
                    readonly property bool replaced: content.controller.tombstoneBarShown
                    readonly property bool partnerLeft:
                        !replaced && content.controller.partnerLeftBarShown
                    readonly property bool selecting:
                        !replaced && !partnerLeft && content.controller.selection.active
                    readonly property bool composing: !replaced && !partnerLeft && !selecting
                    readonly property bool mayWrite: content.controller.writeRefusal === ""
                    // The search's compact row sits under the rest.
                    readonly property real searchRowHeight:
                        searchCompactBar.visible ? searchCompactBar.height : 0
                    // Room around what sits below the timeline: more in the wide layout.
                    readonly property int padding:
                        page.wide ? Theme.spacingLarge : Theme.spacingSmall
                    height: (replaced ? tombstoneBar.implicitHeight
                          : partnerLeft ? partnerLeftBar.implicitHeight
                          : selecting ? Math.max(selectionBar.implicitHeight, Theme.controlSize)
                          : mayWrite ? composerBar.height
                          : writeRefusal.implicitHeight) + searchRowHeight + 2 * padding
                    color: Theme.background

                    Item {
                        anchors.fill: parent
                        anchors.margins: composerArea.padding

                        ColumnLayout {
                            id: tombstoneBar
                            objectName: "chat_tombstone_bar"
                            width: parent.width
                            visible: composerArea.replaced
                            spacing: Theme.spacingSmall
                            Label {
                                Layout.fillWidth: true
                                Layout.topMargin: Theme.spacingLarge
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                horizontalAlignment: Text.AlignHCenter
                                color: Theme.textSecondary
                                text: qsTrId("chatRoomReplaced")
                            }
                            Button {
                                objectName: "chat_enter_new_chat"
                                Layout.alignment: Qt.AlignHCenter
                                Layout.bottomMargin: Theme.spacingLarge
                                text: qsTrId("chatEnterNewChat")
                                onClicked: content.controller.openReplacementRoom()
                            }
                        }

                        RowLayout {
                            id: partnerLeftBar
                            objectName: "chat_partner_left_bar"
                            width: parent.width
                            visible: composerArea.partnerLeft
                            spacing: Theme.spacingSmall
                            Item { Layout.fillWidth: true }
                            Button {
                                objectName: "chat_partner_left_leave"
                                Layout.topMargin: Theme.spacingLarge
                                Layout.bottomMargin: Theme.spacingLarge
                                visible: content.controller.partnerLeftMayLeave
                                text: qsTrId("chatPartnerLeftLeave")
                                contentItem: Row {
                                    spacing: Theme.spacingTiny
                                    AppIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "archive_outlined"
                                        size: Theme.iconSmall
                                    }
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        textFormat: Text.PlainText
                                        text: qsTrId("chatPartnerLeftLeave")
                                    }
                                }
                                onClicked: content.controller.leaveAndGoToList()
                            }
                            Button {
                                objectName: "chat_reopen_chat"
                                Layout.topMargin: Theme.spacingLarge
                                Layout.bottomMargin: Theme.spacingLarge
                                text: qsTrId("chatReopenChat")
                                contentItem: Row {
                                    spacing: Theme.spacingTiny
                                    AppIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "forum_outlined"
                                        size: Theme.iconSmall
                                    }
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        textFormat: Text.PlainText
                                        text: qsTrId("chatReopenChat")
                                    }
                                }
                                onClicked: content.controller.recreateDirectChat()
                            }
                            Item { Layout.fillWidth: true }
                        }

                        ChatSelectionBar {
                            id: selectionBar
                            width: parent.width
                            visible: composerArea.selecting
                            controller: content.controller
                        }

                        ChatComposerBar {
                            id: composerBar
                            width: parent.width
                            visible: composerArea.composing && composerArea.mayWrite
                            controller: content.controller
                            wide: page.wide
                            backdrop: messagesLayer
                        }

                        // Why the user may not write, in the composer's place.
                        Label {
                            id: writeRefusal
                            objectName: "chat_write_refusal"
                            textFormat: Text.PlainText
                            width: parent.width
                            visible: composerArea.composing && !composerArea.mayWrite
                            padding: Theme.spacingLarge
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            color: Theme.textSecondary
                            text: content.controller.writeRefusal
                        }

                        ChatSearchCompactBar {
                            id: searchCompactBar
                            width: parent.width
                            anchors.bottom: parent.bottom
                            visible: searchBar.compact
                            controller: content.controller
                        }
                    }
                }

                // Under the bars, the page's own colour: they let no message through.
                Rectangle {
                    objectName: "chat_bars_background"
                    y: appBar.height
                    width: topBars.width
                    height: barsEnd.y - appBar.height
                    visible: barsDivider.visible
                    color: Theme.background
                }

                ColumnLayout {
                    id: topBars
                    objectName: "chat_top_bars"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    spacing: 0


                    // The app bar: the back button in the narrow layout, the title (the chat's
                    // avatar in the wide layout, its name and the line under it), which opens
                    // the chat's details, and the chat's buttons; in the narrow layout each
                    // stands on glass. While selecting, the title is plain.
                    ChatHeaderBar {
                        id: appBar
                        objectName: "chat_app_bar"
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight
                        barHeight: content.appBarMinimumHeight
                        plainTitle: content.controller.selection.active
                        backdrop: messagesLayer

                        leadingView: [
                            // While selecting: ends the selection; on glass in either layout.
                            NarrowLayoutGlass {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: content.controller.selection.active
                                wide: false
                                backdrop: messagesLayer
                                ToolButton {
                                    id: selectionClose
                                    objectName: "chat_selection_close"
                                    implicitWidth: Theme.controlSize
                                    implicitHeight: Theme.controlSize
                                    Accessible.name: qsTrId("close")
                                    contentItem: AppIcon {
                                        name: "close"
                                        color: selectionClose.palette.buttonText
                                    }
                                    ToolTip.visible: hovered
                                    ToolTip.text: qsTrId("close")
                                    onClicked: content.controller.selection.clear()
                                }
                            },

                            NarrowLayoutGlass {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !page.wide && !content.controller.selection.active
                                wide: page.wide
                                backdrop: messagesLayer
                                ChatHeaderBackButton {
                                    id: backButton
                                    objectName: "chat_back_button"
                                    otherUnreadCount: content.controller.otherUnreadCount
                                    onClicked: page.app.router.go("/rooms")
                                }
                            }
                        ]

                        titleView: Item {
                            id: title
                            objectName: "chat_title"
                            anchors.fill: parent
                            // The avatar's side in the wide layout.
                            readonly property int avatarSize: 40

                            Row {
                                id: titleRow
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.horizontalCenter: page.wide ? undefined
                                                                    : parent.horizontalCenter
                                x: page.wide ? 0 : undefined
                                width: Math.min(implicitWidth, parent.width)
                                spacing: Theme.spacingMedium

                                Avatar {
                                    objectName: "chat_title_avatar"
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: page.wide && !content.controller.selection.active
                                    helper: page.app.avatar
                                    name: content.controller.roomName
                                    uri: content.controller.roomAvatarUrl
                                    presenceUserId: content.controller.directChatPartnerId
                                    size: title.avatarSize
                                }

                                // Sized from its texts' own widths: a column sized from its
                                // children, which are sized from it, would leave them at no width,
                                // and the column would then stack them on one another.
                                Column {
                                    id: titleColumn
                                    // What the badge takes of the name's line.
                                    readonly property real badgeRoom: partnerBadge.visible
                                                                      ? partnerBadge.width
                                                                        + nameRow.spacing : 0
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.min(Math.max(nameLabel.implicitWidth + badgeRoom,
                                                             subtitleLabel.visible
                                                             ? subtitleLabel.implicitWidth : 0),
                                                    title.width
                                                    - (page.wide ? title.avatarSize
                                                                   + titleRow.spacing : 0))
                                    spacing: page.wide ? Theme.spacingTiny : 0

                                    // The name, with the direct-chat partner's "Developer" badge
                                    // in the same line.
                                    Row {
                                        id: nameRow
                                        anchors.horizontalCenter: page.wide ? undefined
                                                                            : parent.horizontalCenter
                                        spacing: Theme.spacingXSmall

                                        Label {
                                            id: nameLabel
                                            objectName: "chat_page_title"
                                            width: Math.min(implicitWidth, titleColumn.width
                                                                           - titleColumn.badgeRoom)
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                            textFormat: Text.PlainText
                                            font.pixelSize: Theme.textHeadline
                                            font.weight: page.wide ? Font.DemiBold : Font.Bold
                                            horizontalAlignment: page.wide ? Text.AlignLeft
                                                                           : Text.AlignHCenter
                                            color: Theme.textPrimary
                                            text: content.controller.selection.active
                                                  ? (content.controller.selection.count > 0
                                                     ? String(content.controller.selection.count)
                                                     : qsTrId("chatSelectMessages"))
                                                  : content.controller.roomName
                                        }

                                        DeveloperBadge {
                                            id: partnerBadge
                                            objectName: "chat_title_developer_badge"
                                            anchors.verticalCenter: parent.verticalCenter
                                            roles: content.controller.messageDisplay.developerRoles
                                            // The count of a selection stands alone.
                                            userId: content.controller.selection.active
                                                    ? "" : content.controller.directChatPartnerId
                                        }
                                    }

                                    Label {
                                        id: subtitleLabel
                                        objectName: "chat_header_subtitle"
                                        width: parent.width
                                        visible: !content.controller.selection.active
                                                 && text !== ""
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        textFormat: Text.PlainText
                                        font.pixelSize: Theme.textSmall
                                        horizontalAlignment: page.wide ? Text.AlignLeft
                                                                       : Text.AlignHCenter
                                        color: content.controller.subtitleActive ? Theme.primary
                                                                                 : Theme.textSecondary
                                        text: content.controller.subtitle
                                    }
                                }
                            }

                            TapHandler {
                                enabled: !content.controller.selection.active
                                onTapped: content.controller.titleTapped()
                            }
                        }

                        actionViews: [
                            // The selection's actions, on a glass pill in the narrow layout.
                            NarrowLayoutGlass {
                                objectName: "chat_selection_actions_glass"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: content.controller.selection.active
                                shape: NarrowLayoutGlass.Shape.Pill
                                wide: page.wide
                                backdrop: messagesLayer
                                ChatSelectionActions {
                                    controller: content.controller
                                }
                            },

                            // Calls stay hidden until the homeserver offers them.
                            ToolButton {
                                id: callButton
                                objectName: "chat_call_button"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: page.wide && content.controller.callsAvailable
                                         && !content.controller.selection.active
                                         && !content.controller.hasLeftRoom
                                implicitWidth: Theme.controlSize
                                implicitHeight: Theme.controlSize
                                contentItem: AppIcon {
                                    name: "call_outlined"
                                    color: callButton.palette.buttonText
                                }
                                ToolTip.visible: hovered
                                ToolTip.text: qsTrId("chatVoiceCall")
                                onClicked: content.controller.voiceCall()
                            },

                            NarrowLayoutGlass {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !content.controller.selection.active
                                         && !content.controller.hasLeftRoom
                                wide: page.wide
                                backdrop: messagesLayer
                                HeaderIconButton {
                                    objectName: "chat_search_button"
                                    iconName: "search"
                                    tip: qsTrId("search")
                                    onClicked: content.controller.openSearch()
                                }
                            },

                            NarrowLayoutGlass {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !content.controller.selection.active
                                         && !content.controller.hasLeftRoom
                                wide: page.wide
                                backdrop: messagesLayer
                                ChatMenuButton {
                                    controller: content.controller
                                }
                            },

                            // The narrow layout's chat picture, which opens the chat's details.
                            Avatar {
                                id: headerAvatar
                                objectName: "chat_header_avatar"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !page.wide && !content.controller.selection.active
                                helper: page.app.avatar
                                name: content.controller.roomName
                                uri: content.controller.roomAvatarUrl
                                size: Theme.controlSize
                                TapHandler {
                                    enabled: !content.controller.hasLeftRoom
                                    onTapped: content.controller.titleTapped()
                                }
                            }
                        ]
                    }

                    // The header stands over the messages; the bars under it start at a line.
                    Rectangle {
                        id: barsDivider
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        visible: nowPlaying.visible || searchBar.visible || pinnedBar.visible
                                 || lastReadBanner.visible
                        color: Theme.divider
                    }

                    NowPlayingBanner {
                        id: nowPlaying
                        Layout.fillWidth: true
                        playback: content.controller.messageDisplay.audioPlayback
                        onMessageRequested: (route) => {
                            if (page.app.router.hasView(route))
                                page.app.router.go(route)
                        }
                    }

                    // The in-chat search; in the narrow layout on a glass pill like the header's
                    // buttons.
                    NarrowLayoutGlass {
                        objectName: "chat_search_glass"
                        Layout.fillWidth: true
                        Layout.leftMargin: page.wide ? 0 : Theme.spacingSmall
                        Layout.rightMargin: page.wide ? 0 : Theme.spacingSmall
                        Layout.topMargin: page.wide ? 0 : Theme.spacingXSmall
                        visible: content.controller.search.open
                        shape: NarrowLayoutGlass.Shape.Pill
                        wide: page.wide
                        backdrop: messagesLayer

                        ChatSearchBar {
                            id: searchBar
                            width: parent.width
                            visible: content.controller.search.open
                            controller: content.controller
                            compact: content.controller.search.open
                                     && content.controller.search.compactIn(content.width,
                                                                            page.wide,
                                                                            content.textScale)
                        }
                    }

                    // Ctrl+F: this chat's search, opened and focused while the chat is shown.
                    SearchShortcutTarget {
                        scope: page.app.shortcuts
                        key: content.controller.roomId
                        field: searchBar.fieldItem
                        current: page.visible
                        onRevealRequested: content.controller.openSearch()
                    }

                    PinnedEventsBar {
                        id: pinnedBar
                        Layout.fillWidth: true
                        visible: content.controller.pinnedBarShown
                        controller: content.controller
                        wide: page.wide
                        onListRequested: pinnedList.open()
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        visible: content.controller.pinnedBarShown
                        color: Theme.divider
                    }

                    // An event the page was to open at could not be loaded: back to it, or on.
                    RowLayout {
                        id: lastReadBanner
                        objectName: "chat_jump_to_last_read"
                        Layout.fillWidth: true
                        Layout.leftMargin: Theme.spacingSmall
                        Layout.rightMargin: Theme.spacingSmall
                        Layout.minimumHeight: content.bannerMinimumHeight
                        visible: content.controller.lastReadJumpOffered
                        spacing: Theme.spacingSmall

                        ToolButton {
                            id: lastReadClose
                            objectName: "chat_jump_to_last_read_close"
                            implicitWidth: Theme.controlSize
                            implicitHeight: Theme.controlSize
                            contentItem: AppIcon {
                                name: "close"
                                color: lastReadClose.palette.buttonText
                            }
                            ToolTip.visible: hovered
                            ToolTip.text: qsTrId("close")
                            onClicked: content.controller.closeLastReadJump()
                        }
                        Label {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.textBody
                            color: Theme.textPrimary
                            text: qsTrId("chatJumpToLastRead")
                        }
                        Button {
                            objectName: "chat_jump_to_last_read_jump"
                            flat: true
                            text: qsTrId("chatJump")
                            onClicked: content.controller.jumpToLastRead()
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        visible: lastReadBanner.visible
                        color: Theme.divider
                    }

                    // Room under the bars before the oldest message, as under the header.
                    Item {
                        id: barsEnd
                        Layout.preferredHeight: ChatHeaderLayout.bottomInset
                        visible: barsDivider.visible
                    }
                }
            }
        }
    }
}
