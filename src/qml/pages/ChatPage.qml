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
    // The page's state, made for the room; null when the account does not know the room.
    property ChatPageController controller: roomId !== ""
                                            ? app.createChatPage(roomId, eventId, page) : null
    // The wide layout goes by the window, not by the page beside the chat list.
    readonly property bool wide: Theme.isWide(Window.width > 0 ? Window.width : width)

    function handleBack() {
        return controller ? controller.escape() : false
    }

    onWidthChanged: if (controller) controller.setWindowWidth(Window.width)
    Component.onCompleted: {
        if (controller) {
            controller.setWindowWidth(Window.width)
            controller.setAppActive(ApplicationState.active)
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
        anchors.fill: parent
        color: Theme.background
    }

    Label {
        objectName: "chat_page_missing_room"
        anchors.centerIn: parent
        anchors.margins: Theme.spacingLarge
        visible: !page.controller
        color: Theme.textSecondary
        text: qsTrId("chatNotParticipating")
    }

    BoundLoader {
        anchors.fill: parent
        active: page.controller !== null
        sourceComponent: body
    }

    Component {
        id: body

        Item {
            id: content
            anchors.fill: parent
            readonly property ChatPageController controller: page.controller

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
            }

            // The questions the page asks before it acts, and its failures.
            Connections {
                target: content.controller
                function onErrorReported(text: string) {
                    page.app.showAppMessage(text)
                }
                function onDeleteConfirmationRequested(count: int, mayDeleteForEveryone: bool,
                                                       directChat: bool, name: string) {
                    deleteDialog.title = count === 1
                        ? qsTrId("chatDeleteMessageTitle")
                        : qsTrId("chatDeleteMessagesTitle").arg(String(count))
                    deleteDialog.choiceLabel = !mayDeleteForEveryone ? ""
                                             : directChat ? qsTrId("chatDeleteForMeAnd").arg(name)
                                                          : qsTrId("chatDeleteForAllMembers")
                    deleteDialog.ask()
                }
                function onUnpinConfirmationRequested(eventId: string) {
                    unpinDialog.eventId = eventId
                    unpinDialog.ask()
                }
                function onJumpToDateDialogRequested(firstDayMs: real, initialDayMs: real,
                                                     lastDayMs: real) {
                    jumpToDateDialog.ask(firstDayMs, initialDayMs, lastDayMs)
                }
                function onSaveAttachmentRequested(eventId: string, suggestedName: string) {
                    saveDialog.eventId = eventId
                    saveDialog.selectedFile = saveDialog.currentFolder + "/"
                                              + encodeURIComponent(suggestedName)
                    saveDialog.open()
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

            JumpToDateDialog {
                id: jumpToDateDialog
                placement: content.sheetPlacement
                onPicked: (dayMs) => content.controller.jumpToDatePicked(dayMs)
                onCancelled: content.controller.jumpToDateCancelled()
            }

            FileDialog {
                id: saveDialog
                property string eventId: ""
                fileMode: FileDialog.SaveFile
                onAccepted: content.controller.saveAttachment(eventId, selectedFile)
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: Theme.spacingMedium
                    spacing: Theme.spacingMedium

                    Avatar {
                        objectName: "chat_page_title_avatar"
                        visible: !content.controller.selection.active
                        helper: page.app.avatar
                        name: content.controller.roomName
                        uri: content.controller.roomAvatarUrl
                        presenceUserId: content.controller.directChatPartnerId
                        size: Theme.controlSize
                    }

                    Label {
                        objectName: "chat_page_title"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.textHeadline
                        font.weight: page.wide ? Font.DemiBold : Font.Bold
                        horizontalAlignment: page.wide ? Text.AlignLeft : Text.AlignHCenter
                        color: Theme.textPrimary
                        text: content.controller.selection.active
                              ? (content.controller.selection.count > 0
                                 ? String(content.controller.selection.count)
                                 : qsTrId("chatSelectMessages"))
                              : content.controller.roomName
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Theme.divider
                }

                // The timeline runs on under the composer, which keeps its own height clear.
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ChatTimelineView {
                        id: timeline
                        anchors.fill: parent
                        anchors.leftMargin: page.wide ? Theme.spacingSmall : 0
                        anchors.rightMargin: page.wide ? Theme.spacingSmall : 0
                        controller: content.controller
                        avatarHelper: page.app.avatar
                        wide: page.wide
                        composerHeight: composerArea.height
                    }

                    BusyIndicator {
                        objectName: "chat_loading"
                        anchors.centerIn: parent
                        running: content.controller.loading
                        visible: running
                    }

                    // The two jump buttons.
                    Column {
                        anchors.right: parent.right
                        anchors.bottom: composerArea.top
                        anchors.margins: Theme.spacingMedium
                        spacing: Theme.spacingMedium
                        RoundButton {
                            id: mentionButton
                            objectName: "chat_go_to_mention"
                            width: Theme.controlSize
                            height: Theme.controlSize
                            visible: content.controller.mentionCount > 0
                            text: String(content.controller.mentionCount)
                            contentItem: Row {
                                spacing: Theme.spacingTiny
                                AppIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "alternate_email"
                                    size: Theme.iconSmall
                                    color: mentionButton.palette.buttonText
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
                            onClicked: timeline.positionAtNewest()
                        }
                    }

                    Rectangle {
                        id: composerArea
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: content.controller.canSend ? composerBar.height
                                                           : writeRefusal.implicitHeight
                        color: Theme.background

                        ChatComposerBar {
                            id: composerBar
                            width: parent.width
                            visible: content.controller.canSend
                            controller: content.controller
                            wide: page.wide
                        }

                        // Why the user may not write, in the composer's place.
                        Label {
                            id: writeRefusal
                            objectName: "chat_write_refusal"
                            textFormat: Text.PlainText
                            width: parent.width
                            visible: !content.controller.canSend
                            padding: Theme.spacingLarge
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            color: Theme.textSecondary
                            text: content.controller.writeRefusal
                        }
                    }
                }
            }
        }
    }
}
