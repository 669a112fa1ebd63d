pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The composer: the reply or edit banner, the attach button, the text field, the emoji
// button and the send button. Keys go to the page controller first (Enter sends or continues
// a list, Arrow Up edits the last message, Escape closes the topmost thing).
ColumnLayout {
    id: bar
    objectName: "chat_composer"

    required property ChatPageController controller
    property bool wide: true
    // What the narrow layout's glass blurs: the messages under the composer.
    property Item backdrop: null
    readonly property ChatComposer composer: controller.composer
    // Hover, pin and press of the emoji button (the wide layout hovers, the narrow one toggles).
    readonly property EmojiButtonState emojiState: controller.emojiButton

    spacing: Theme.spacingXSmall

    function focusField() {
        field.forceActiveFocus()
    }

    Connections {
        target: bar.composer
        function onChanged() {
            if (field.text !== bar.composer.text) {
                // Setting the text moves the field's caret, which the field hands back to the
                // composer: keep the composer's caret first.
                const caret = bar.composer.selectionEnd
                field.text = bar.composer.text
                field.cursorPosition = Math.min(caret, field.length)
            }
        }
    }

    Connections {
        target: bar.controller
        function onComposerFocusRequested() { bar.focusField() }
    }

    Component.onCompleted: field.text = composer.text

    // Reply or edit in progress.
    Rectangle {
        objectName: "composer_target_banner"
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingSmall
        Layout.rightMargin: Theme.spacingSmall
        visible: bar.controller.composer.replying || bar.controller.composer.editing
        implicitHeight: visible ? bannerRow.implicitHeight + 2 * Theme.spacingSmall : 0
        radius: Theme.radiusField
        color: Theme.backgroundAlt
        Rectangle {
            width: Theme.quoteBarWidth
            height: parent.height
            color: Theme.accent
        }
        RowLayout {
            id: bannerRow
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingRelaxed
            anchors.rightMargin: Theme.spacingRelaxed
            anchors.topMargin: Theme.spacingSmall
            anchors.bottomMargin: Theme.spacingSmall
            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingTiny
                Label {
                    font.weight: Font.DemiBold
                    textFormat: Text.PlainText
                    color: Theme.accent
                    // A reply wins over an edit.
                    text: bar.controller.composer.editing && !bar.controller.composer.replying
                          ? (bar.controller.composer.editingMedia ? qsTrId("chatEditCaption") : qsTrId("edit"))
                          : qsTrId("chatReplyingTo") + " " + bar.controller.composer.replySenderName
                }
                Label {
                    Layout.fillWidth: true
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    text: bar.controller.composer.editing && !bar.controller.composer.replying
                          ? bar.controller.composer.editPreview
                          : bar.controller.composer.replyPreview
                }
            }
            ToolButton {
                id: closeTargetButton
                objectName: "composer_target_close"
                contentItem: AppIcon {
                    name: "close"
                    size: Theme.iconMedium
                    color: closeTargetButton.palette.buttonText
                }
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("close")
                onClicked: bar.controller.cancelReplyAndEdit()
            }
        }
    }

    VoiceRecorderBar {
        Layout.fillWidth: true
        Layout.margins: Theme.spacingSmall
        visible: recorder.active
        recorder: bar.controller.voiceRecorder
    }

    // The suggestions for the word at the caret: commands, emotes, emoji and members.
    Rectangle {
        objectName: "composer_suggestions"
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingSmall
        Layout.rightMargin: Theme.spacingSmall
        Layout.preferredHeight: Math.min(suggestionList.contentHeight, 240)
        visible: bar.controller.suggestions.length > 0
        radius: Theme.radiusLarge
        color: Theme.surface
        border.width: 1
        border.color: Theme.divider
        clip: true

        ListView {
            id: suggestionList
            anchors.fill: parent
            model: bar.controller.suggestions
            currentIndex: bar.controller.suggestionIndex
            onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Center)
            delegate: ItemDelegate {
                id: row
                required property composerSuggestion modelData
                required property int index
                objectName: "composer_suggestion_" + index
                width: ListView.view.width
                highlighted: index === bar.controller.suggestionIndex
                onClicked: bar.controller.chooseSuggestion(index)
                contentItem: RowLayout {
                    spacing: Theme.spacingSmall
                    Label {
                        visible: row.modelData.type === "emoji"
                        textFormat: Text.PlainText
                        text: row.modelData.emoji
                        font.pixelSize: Theme.textLarge
                    }
                    Image {
                        visible: row.modelData.type === "emote"
                        Layout.preferredWidth: Theme.avatarSmall
                        Layout.preferredHeight: Theme.avatarSmall
                        fillMode: Image.PreserveAspectFit
                        source: row.modelData.picture
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            objectName: "composer_suggestion_title"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: row.highlighted ? Theme.onAccent : Theme.textPrimary
                            font.family: row.modelData.type === "command" ? "RobotoMono"
                                                                            : Theme.fontFamily
                            text: row.modelData.type === "command" ? row.modelData.usage
                                  : row.modelData.type === "emoji" ? row.modelData.label
                                  : row.modelData.type === "emote" ? ":" + row.modelData.name + ":"
                                  : row.modelData.displayName
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: text !== ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            objectName: "composer_suggestion_detail"
                            color: row.highlighted ? Theme.onAccent : Theme.textSecondary
                            text: row.modelData.type === "command" ? row.modelData.hint
                                  : row.modelData.type === "user" ? row.modelData.mxid
                                  : row.modelData.type === "emote" ? row.modelData.packDisplayName
                                  : ""
                        }
                    }
                }
            }
        }
    }

    // The row of buttons and the field; in the narrow layout it stands on a glass pill.
    NarrowLayoutGlass {
        objectName: "composer_glass"
        Layout.fillWidth: true
        Layout.margins: Theme.spacingSmall
        visible: !bar.controller.voiceRecorder.active
        shape: NarrowLayoutGlass.Shape.Pill
        wide: bar.wide
        backdrop: bar.backdrop

        RowLayout {
            width: parent.width
            spacing: Theme.spacingCompact

            ToolButton {
                id: attachButton
                objectName: "composer_attach_button"
                implicitWidth: Theme.controlSize
                implicitHeight: Theme.controlSize
                contentItem: AppIcon {
                    name: "attach_file"
                    color: Theme.textSecondary
                }
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("chatFile")
                onClicked: bar.controller.toggleAttachMenu()
            }

            ScrollView {
                Layout.fillWidth: true
                Layout.maximumHeight: 160
                TextArea {
                    id: field
                    objectName: "composer_field"
                    textFormat: TextEdit.PlainText
                    placeholderText: bar.controller.composer.editingMedia ? qsTrId("chatAddCaption")
                                     : bar.wide ? qsTrId("chatWriteMessage")
                                                : qsTrId("chatMessageHint")
                    wrapMode: TextEdit.Wrap
                    enabled: bar.controller.canSend
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Up
                                || event.key === Qt.Key_Escape || event.key === Qt.Key_Enter
                                || event.key === Qt.Key_Tab || event.key === Qt.Key_Down)
                            event.accepted = bar.controller.composerKey(event.key, event.modifiers)
                        else if (event.matches(StandardKey.Paste))
                            // Files and pictures go to the send-file dialog; text pastes as usual.
                            event.accepted = bar.controller.pasteFromClipboard()
                    }
                    onTextChanged: {
                        if (text !== bar.composer.text)
                            bar.controller.composerEdited(text, cursorPosition)
                    }
                    onCursorPositionChanged: {
                        if (text === bar.composer.text)
                            bar.composer.setValue(text, selectionStart, selectionEnd)
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: {
                            formatMenu.selectionStartAt = field.selectionStart
                            formatMenu.selectionEndAt = field.selectionEnd
                            formatMenu.popup()
                        }
                    }
                }
            }

            ToolButton {
                id: emojiButton
                objectName: "composer_emoji_button"
                implicitWidth: Theme.controlSize
                implicitHeight: Theme.controlSize
                // A keyboard while the panel covers the keyboard's place in the narrow layout.
                contentItem: AppIcon {
                    name: !bar.wide && bar.controller.emojiPanelShown ? "keyboard"
                                                                      : "sentiment_satisfied"
                    color: Theme.textSecondary
                }
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("chatEmoji")
                onClicked: bar.emojiState.pressed()
                HoverHandler {
                    objectName: "composer_emoji_button_hover"
                    acceptedDevices: PointerDevice.Mouse
                    onHoveredChanged: {
                        if (hovered)
                            bar.emojiState.pointerEntered(EmojiButtonState.Area.button)
                        else
                            bar.emojiState.pointerLeft(EmojiButtonState.Area.button)
                    }
                }
            }

            ToolButton {
                id: sendButton
                objectName: "send_button"
                implicitWidth: Theme.controlSize
                implicitHeight: Theme.controlSize
                // Sends, or confirms an edit; with nothing typed it records a voice message.
                readonly property bool sendMode: field.text !== "" || bar.controller.composer.editing
                readonly property bool voiceAvailable: true
                contentItem: AppIcon {
                    name: !sendButton.sendMode ? "mic_none_outlined"
                          : bar.controller.composer.editing ? "check_rounded" : "send_rounded"
                    color: sendButton.palette.buttonText
                    opacity: sendButton.enabled ? 1 : 0.4
                }
                enabled: bar.controller.canSend && (sendMode || voiceAvailable)
                ToolTip.visible: hovered
                ToolTip.text: sendMode ? qsTrId("chatSend") : qsTrId("chatVoiceMessage")
                onClicked: {
                    if (!sendMode) {
                        bar.controller.voiceRecorder.start()
                        return
                    }
                    bar.controller.send()
                    bar.focusField()
                }
            }
        }
    }

    // The emoji panel. In the narrow layout it lies under the bar and rises into view; in the
    // wide layout it floats above the emoji button.
    readonly property bool emojiPanelShown: controller.emojiPanelShown
    Binding {
        target: bar.emojiState
        property: "hoverMode"
        value: bar.wide
    }
    readonly property real windowHeight: Window.height > 0 ? Window.height : 700

    Component {
        id: emojiGrid
        ComposerEmojiPanel {
            width: parent ? parent.width : 0
            height: parent ? parent.height : 0
            controller: bar.controller
        }
    }

    Item {
        id: dockedPanel
        objectName: "composer_emoji_panel"
        readonly property real fullHeight: bar.controller.dockedEmojiPanelHeight(bar.windowHeight)
        readonly property bool shown: !bar.wide && bar.emojiPanelShown
        Layout.fillWidth: true
        Layout.topMargin: shown ? Theme.spacingSmall - bar.spacing : 0
        Layout.preferredHeight: shown ? fullHeight : 0
        visible: Layout.preferredHeight > 0
        clip: true
        Behavior on Layout.preferredHeight {
            NumberAnimation { duration: Theme.durationStandard; easing: Theme.easingEnter }
        }
        BoundLoader {
            width: parent.width
            height: dockedPanel.fullHeight
            active: dockedPanel.visible
            sourceComponent: emojiGrid
        }
    }

    Popup {
        id: floatingPanel
        objectName: "composer_emoji_panel_floating"
        // Held by the button: a press on the button is no press outside, so it reaches the
        // button (which pins or closes) instead of closing the panel first.
        parent: emojiButton
        // Relative to the button.
        property rect geometry: Qt.rect(Theme.spacingSmall, 0, 360, 0)
        readonly property bool wanted: bar.wide && bar.emojiPanelShown
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                     | Popup.CloseOnPressOutsideParent
        x: geometry.x
        y: geometry.y
        width: geometry.width
        height: geometry.height
        onWantedChanged: wanted ? open() : close()
        onAboutToShow: {
            const window = Overlay.overlay
            const origin = emojiButton.mapToItem(window, 0, 0)
            const placed = bar.controller.emojiPanelGeometry(
                Qt.size(window.width, window.height),
                Qt.rect(origin.x, origin.y, emojiButton.width, emojiButton.height))
            // Placed in window coordinates, held relative to the button.
            geometry = Qt.rect(placed.x - origin.x, placed.y - origin.y, placed.width,
                               placed.height)
        }
        onClosed: {
            // A tap outside or Escape: the panel flag, the pin and the timers all go.
            if (bar.wide && bar.emojiPanelShown)
                bar.emojiState.close()
        }
        enter: Transition {
            NumberAnimation {
                property: "opacity"
                from: 0
                to: 1
                duration: Theme.durationStandard
            }
            NumberAnimation {
                property: "y"
                from: floatingPanel.geometry.y + 24
                to: floatingPanel.geometry.y
                duration: Theme.durationStandard
                easing: Theme.easingEnter
            }
        }
        exit: Transition {
            NumberAnimation {
                property: "opacity"
                from: 1
                to: 0
                duration: Theme.durationStandard
            }
        }
        background: Rectangle {
            radius: Theme.radiusLarge
            color: Theme.background
            border.width: 1
            border.color: Theme.outline
            HoverHandler {
                acceptedDevices: PointerDevice.Mouse
                onHoveredChanged: {
                    if (hovered)
                        bar.emojiState.pointerEntered(EmojiButtonState.Area.panel)
                    else
                        bar.emojiState.pointerLeft(EmojiButtonState.Area.panel)
                }
            }
        }
        contentItem: BoundLoader {
            active: floatingPanel.visible
            sourceComponent: emojiGrid
        }
    }

    // The attach menu floats above the attach button in the window's overlay; it shows while
    // the controller's flag says so.
    Popup {
        id: attachMenu
        objectName: "composer_attach_menu"
        // Held by the button: a press on the button is no press outside, so it toggles.
        parent: attachButton
        readonly property AttachMenuState menuState: bar.controller.attachMenu
        readonly property list<attachMenuEntry> entries: bar.controller.attachEntries
        // Relative to the button.
        property attachMenuPlacement geometry
        readonly property int frameWidth: 1
        padding: 0
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                     | Popup.CloseOnPressOutsideParent
        x: geometry.x
        width: geometry.width
        height: Math.min(entries.length * Theme.controlSize + 2 * frameWidth,
                         geometry.maximumHeight)
        y: geometry.bottom - height
        transformOrigin: Item.BottomLeft
        Connections {
            target: attachMenu.menuState
            function onShownChanged() {
                if (attachMenu.menuState.shown)
                    attachMenu.open()
                else
                    attachMenu.close()
            }
            function onFocusReleased() { attachMenu.focus = false }
        }
        // Escape or a press outside.
        onClosed: attachMenu.menuState.close()
        onAboutToShow: {
            const window = Overlay.overlay
            const origin = attachButton.mapToItem(window, 0, 0)
            const placed = bar.controller.attachMenuGeometry(
                Qt.size(window.width, window.height),
                Qt.rect(origin.x, origin.y, attachButton.width, attachButton.height))
            // Placed in window coordinates, held relative to the button.
            placed.x -= origin.x
            placed.bottom -= origin.y
            geometry = placed
        }
        exit: Transition {
            NumberAnimation {
                property: "scale"
                from: 1
                to: 0.8
                duration: Theme.durationShort
            }
            NumberAnimation {
                property: "opacity"
                from: 1
                to: 0
                duration: Theme.durationShort
            }
        }
        background: Rectangle {
            radius: Theme.radiusLarge
            color: Theme.background
            border.width: attachMenu.frameWidth
            border.color: Theme.outline
        }
        ListView {
            anchors.fill: parent
            clip: true
            interactive: contentHeight > height
            model: attachMenu.entries
            delegate: ItemDelegate {
                id: attachEntry
                required property attachMenuEntry modelData
                objectName: modelData.key
                width: ListView.view.width
                height: Theme.controlSize
                text: modelData.label
                contentItem: Row {
                    spacing: Theme.spacingMedium
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: attachEntry.modelData.icon
                        size: Theme.iconMedium
                        color: Theme.textSecondary
                    }
                    Label {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: attachEntry.text
                        font: attachEntry.font
                        color: Theme.textPrimary
                    }
                }
                // The controller closes the menu.
                onClicked: bar.controller.runAttachAction(modelData.action)
            }
        }
    }

    // The field's context menu: the editing items and, over a selection, the formatting ones.
    Menu {
        id: formatMenu
        objectName: "composer_format_menu"
        property int selectionStartAt: 0
        property int selectionEndAt: 0
        readonly property bool hasSelection: selectionEndAt > selectionStartAt

        MenuItem {
            text: qsTrId("chatCut")
            enabled: formatMenu.hasSelection
            onTriggered: field.cut()
        }
        MenuItem {
            text: qsTrId("copy")
            enabled: formatMenu.hasSelection
            onTriggered: field.copy()
        }
        MenuItem {
            text: qsTrId("chatPaste")
            onTriggered: field.paste()
        }
        MenuItem {
            text: qsTrId("chatSelectAll")
            onTriggered: field.selectAll()
        }
        MenuSeparator { visible: formatMenu.hasSelection }
        MenuItem {
            objectName: "composer_format_link"
            visible: formatMenu.hasSelection
            height: visible ? implicitHeight : 0
            text: qsTrId("chatFormatLink")
            onTriggered: linkDialog.ask(formatMenu.selectionStartAt, formatMenu.selectionEndAt)
        }
        Repeater {
            model: bar.controller.formatItems()
            delegate: MenuItem {
                required property composerFormatItem modelData
                visible: formatMenu.hasSelection
                height: visible ? implicitHeight : 0
                text: modelData.label
                onTriggered: bar.controller.formatSelection(modelData.format,
                                                            formatMenu.selectionStartAt,
                                                            formatMenu.selectionEndAt)
            }
        }
    }

    // "Add link": Ok takes the address only when it is one; otherwise the dialog stays open
    // with the reason under the field.
    AppDialog {
        id: linkDialog
        objectName: "composer_link_dialog"
        property int start: 0
        property int end: 0
        // Ok was pressed: the reason shows even for an empty field.
        property bool tried: false
        readonly property string error: bar.controller.linkInputError(linkInput.text)
        function ask(from, to) {
            start = from
            end = to
            tried = false
            linkInput.text = ""
            open()
            linkInput.forceActiveFocus()
        }
        function submit() {
            tried = true
            if (error !== "")
                return
            bar.controller.insertLink(start, end, linkInput.text)
            close()
        }
        parent: Overlay.overlay
        title: qsTrId("chatAddLink")
        footer: Item {
            implicitHeight: linkButtons.implicitHeight + 2 * Theme.spacingMedium
            RowLayout {
                id: linkButtons
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingLarge
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.spacingSmall
                Button {
                    objectName: "composer_link_cancel"
                    flat: true
                    text: qsTrId("cancel")
                    onClicked: linkDialog.reject()
                }
                Button {
                    objectName: "composer_link_ok"
                    flat: true
                    text: qsTrId("ok")
                    onClicked: linkDialog.submit()
                }
            }
        }
        ColumnLayout {
            width: linkDialog.availableWidth
            TextField {
                id: linkInput
                objectName: "composer_link_input"
                Layout.fillWidth: true
                placeholderText: qsTrId("chatLinkHint")
                inputMethodHints: Qt.ImhUrlCharactersOnly
                onAccepted: linkDialog.submit()
            }
            Label {
                objectName: "composer_link_error"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                color: Theme.error
                visible: (linkDialog.tried || linkInput.text !== "") && linkDialog.error !== ""
                text: linkDialog.error
            }
        }
    }
}
