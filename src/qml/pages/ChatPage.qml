import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

// The chat page of one room: its name, the timeline with the jump buttons, and the composer.
// Everything it shows comes from the page controller; it reports what the user sees and
// types back to it.
Item {
    id: page
    objectName: "chat_page"

    required property var app
    // The page's ChatPageController; null when the account does not know the room.
    property var controller: null
    readonly property var colors: app.settings.colors
    readonly property var appStrings: app.settings.strings
    readonly property var strings: controller ? controller.strings : ({})
    // The wide layout goes by the window, not by the page beside the chat list.
    readonly property bool wide: (Window.width > 0 ? Window.width : width) > 840

    function handleBack() {
        return controller ? controller.escape() : false
    }

    onWidthChanged: if (controller) controller.setWindowWidth(Window.width)
    Component.onCompleted: {
        if (controller) {
            controller.setWindowWidth(Window.width)
            controller.setAppActive(Qt.application.state === Qt.ApplicationActive)
            composerBar.focusField()
        }
    }
    Component.onDestruction: if (controller) controller.close()

    Connections {
        target: Qt.application
        function onStateChanged() {
            if (page.controller)
                page.controller.setAppActive(Qt.application.state === Qt.ApplicationActive)
        }
    }

    // Links tapped in messages open through the app's link rules; failed message actions
    // show as an app message.
    Connections {
        target: page.controller ? page.controller.messageDisplay : null
        function onOpenLinkRequested(url, shownText) {
            page.app.openLink(url, shownText)
        }
        function onActionFailed(message) {
            page.app.showAppMessage(message)
        }
    }

    // The questions the page asks before it acts, and its failures.
    Connections {
        target: page.controller
        function onErrorReported(text) {
            page.app.showAppMessage(text)
        }
        function onDeleteConfirmationRequested(count, mayDeleteForEveryone, directChat, name) {
            const s = page.appStrings
            deleteDialog.title = count === 1 ? s.chatDeleteMessageTitle
                                             : s.format("chatDeleteMessagesTitle", [String(count)])
            deleteDialog.choiceLabel = !mayDeleteForEveryone ? ""
                                     : directChat ? s.format("chatDeleteForMeAnd", [name])
                                                  : s.chatDeleteForAllMembers
            deleteDialog.ask()
        }
        function onUnpinConfirmationRequested(eventId) {
            unpinDialog.eventId = eventId
            unpinDialog.ask()
        }
        function onJumpToDateDialogRequested(firstDayMs, initialDayMs, lastDayMs) {
            jumpToDateDialog.ask(firstDayMs, initialDayMs, lastDayMs)
        }
        function onSaveAttachmentRequested(eventId, suggestedName) {
            saveDialog.eventId = eventId
            saveDialog.selectedFile = saveDialog.currentFolder + "/" + encodeURIComponent(suggestedName)
            saveDialog.open()
        }
    }

    ChatConfirmDialog {
        id: deleteDialog
        colors: page.colors
        placement: page.sheetPlacement
        okLabel: page.appStrings.messageDelete || ""
        cancelLabel: page.appStrings.cancel || ""
        destructive: true
        onConfirmed: (forEveryone) => page.controller.redactSelectedEvents(forEveryone)
    }

    ChatConfirmDialog {
        id: unpinDialog
        property string eventId: ""
        colors: page.colors
        placement: page.sheetPlacement
        title: page.appStrings.messageActionUnpin || ""
        message: page.appStrings.messageUnpinQuestion || ""
        okLabel: page.appStrings.messageActionUnpin || ""
        cancelLabel: page.appStrings.cancel || ""
        onConfirmed: page.controller.unpinEvent(eventId)
    }

    JumpToDateDialog {
        id: jumpToDateDialog
        colors: page.colors
        strings: page.appStrings
        placement: page.sheetPlacement
        onPicked: (dayMs) => page.controller.jumpToDatePicked(dayMs)
        onCancelled: page.controller.jumpToDateCancelled()
    }

    FileDialog {
        id: saveDialog
        property string eventId: ""
        fileMode: FileDialog.SaveFile
        onAccepted: page.controller.saveAttachment(eventId, selectedFile)
    }

    // Where the page's sheets go: a dialog in the wide layout, else a bottom sheet.
    readonly property var sheetPlacement: controller
        ? controller.sheetGeometry(Window.width > 0 ? Window.width : width,
                                   Window.height > 0 ? Window.height : height, 0, false)
        : ({dialog: false, width: 512, height: 600})

    // Printable keys typed anywhere on the page go into the composer.
    Keys.onPressed: (event) => {
        if (page.controller)
            event.accepted = page.controller.pageKey(event.key, event.modifiers, event.text)
    }

    Rectangle {
        anchors.fill: parent
        color: page.colors.background || "white"
    }

    Label {
        objectName: "chat_page_missing_room"
        anchors.centerIn: parent
        anchors.margins: 16
        visible: !page.controller
        color: page.colors.textSecondary || "gray"
        text: page.appStrings.chatNotParticipating
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: !!page.controller

        Label {
            objectName: "chat_page_title"
            Layout.fillWidth: true
            Layout.margins: 12
            elide: Text.ElideRight
            font.pixelSize: 18
            font.weight: page.wide ? Font.DemiBold : Font.Bold
            horizontalAlignment: page.wide ? Text.AlignLeft : Text.AlignHCenter
            color: page.colors.textPrimary || "black"
            text: !page.controller ? ""
                  : page.controller.selectionMode
                    ? (page.controller.selectedCount > 0 ? String(page.controller.selectedCount)
                                                         : page.strings.selectMessages)
                    : page.controller.roomName
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: page.colors.divider || "#DDDDDD"
        }

        // The timeline runs on under the composer, which keeps its own height clear.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ChatTimelineView {
                id: timeline
                anchors.fill: parent
                anchors.leftMargin: page.wide ? 8 : 0
                anchors.rightMargin: page.wide ? 8 : 0
                controller: page.controller
                colors: page.colors
                appStrings: page.appStrings
                avatarHelper: page.app.avatar || null
                wide: page.wide
                composerHeight: composerBar.height
            }

            BusyIndicator {
                objectName: "chat_loading"
                anchors.centerIn: parent
                running: page.controller ? page.controller.loading : false
                visible: running
            }

            // The two jump buttons.
            Column {
                anchors.right: parent.right
                anchors.bottom: composerArea.top
                anchors.margins: 12
                spacing: 12
                RoundButton {
                    objectName: "chat_go_to_mention"
                    width: 44
                    height: 44
                    visible: page.controller ? page.controller.mentionCount > 0 : false
                    text: "@ " + (page.controller ? page.controller.mentionCount : 0)
                    ToolTip.visible: hovered
                    ToolTip.text: page.strings.goToMention || ""
                    onClicked: page.controller.jumpToNextMention()
                }
                RoundButton {
                    objectName: "chat_scroll_to_latest"
                    width: 44
                    height: 44
                    visible: page.controller ? page.controller.showLatest : false
                    text: page.controller && page.controller.unreadBelowCount > 0
                          ? "↓ " + page.controller.unreadBelowCount : "↓"
                    ToolTip.visible: hovered
                    ToolTip.text: page.strings.goToLatest || ""
                    onClicked: {
                        timeline.positionViewAtBeginning()
                        timeline.refreshPosition()
                    }
                }
            }

            Rectangle {
                id: composerArea
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: composerBar.height
                color: page.colors.background || "white"

                ChatComposerBar {
                    id: composerBar
                    width: parent.width
                    controller: page.controller
                    colors: page.colors
                    wide: page.wide
                }
            }
        }
    }
}
