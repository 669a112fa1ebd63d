import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The composer: the reply or edit banner, the attach button, the text field, the emoji
// button and the send button. Keys go to the page controller first (Enter sends or continues
// a list, Arrow Up edits the last message, Escape closes the topmost thing).
ColumnLayout {
    id: bar
    objectName: "chat_composer"

    property var controller: null
    property var colors: ({})
    property bool wide: true
    readonly property var strings: controller ? controller.strings : ({})
    readonly property var composer: controller ? controller.composer : null
    // Hover, pin and press of the emoji button (the wide layout hovers, the narrow one toggles).
    readonly property var emojiState: controller ? controller.emojiButton : null
    readonly property var emoji: ["😀", "😂", "😍", "👍", "🙏", "🎉", "❤️", "😢", "😮", "🔥", "👏", "✅"]

    spacing: 4

    function focusField() {
        field.forceActiveFocus()
    }

    Connections {
        target: bar.composer
        function onChanged() {
            if (field.text !== bar.composer.text) {
                field.text = bar.composer.text
                field.cursorPosition = Math.min(bar.composer.selectionEnd, field.length)
            }
        }
    }

    Connections {
        target: bar.controller
        function onComposerFocusRequested() { bar.focusField() }
    }

    Component.onCompleted: {
        if (composer)
            field.text = composer.text
    }

    // Reply or edit in progress.
    Rectangle {
        objectName: "composer_target_banner"
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        visible: bar.controller ? (bar.controller.replying || bar.controller.editing) : false
        implicitHeight: visible ? bannerRow.implicitHeight + 16 : 0
        radius: 14
        color: bar.colors.backgroundAlt || "#F1F1F1"
        Rectangle {
            width: 3
            height: parent.height
            color: bar.colors.accent || "#2B63E6"
        }
        RowLayout {
            id: bannerRow
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    font.weight: Font.DemiBold
                    color: bar.colors.accent || "#2B63E6"
                    text: !bar.controller ? ""
                          : bar.controller.editing
                            ? (bar.controller.editingMedia ? bar.strings.editCaption : bar.strings.edit)
                            : (bar.strings.replyingTo || "") + " " + bar.controller.replySenderName
                }
                Label {
                    Layout.fillWidth: true
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                    color: bar.colors.textSecondary || "gray"
                    text: !bar.controller ? ""
                          : bar.controller.editing ? bar.controller.editPreview : bar.controller.replyPreview
                }
            }
            ToolButton {
                text: "✕"
                ToolTip.visible: hovered
                ToolTip.text: bar.strings.close || ""
                onClicked: bar.controller.editing ? bar.controller.cancelEdit() : bar.controller.cancelReply()
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 8
        spacing: 6

        ToolButton {
            id: attachButton
            objectName: "composer_attach_button"
            implicitWidth: 44
            implicitHeight: 44
            text: "📎"
            ToolTip.visible: hovered
            ToolTip.text: bar.strings.file || ""
            onClicked: {
                if (attachMenu.opened) {
                    attachMenu.close()
                    return
                }
                if (bar.controller)
                    bar.controller.openAttachMenu()
                attachMenu.open()
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.maximumHeight: 160
            TextArea {
                id: field
                objectName: "composer_field"
                placeholderText: (bar.controller && bar.controller.editingMedia
                                  ? bar.strings.addCaption : bar.strings.writeMessage) || ""
                wrapMode: TextEdit.Wrap
                enabled: bar.controller ? bar.controller.canSend : false
                Keys.onPressed: (event) => {
                    if (!bar.controller)
                        return
                    if (event.key === Qt.Key_Return || event.key === Qt.Key_Up
                            || event.key === Qt.Key_Escape)
                        event.accepted = bar.controller.composerKey(event.key, event.modifiers)
                }
                onTextChanged: {
                    if (bar.composer && text !== bar.composer.text)
                        bar.controller.composerEdited(text, cursorPosition)
                }
                onCursorPositionChanged: {
                    if (bar.composer && text === bar.composer.text)
                        bar.composer.setValue(text, selectionStart, selectionEnd)
                }
            }
        }

        ToolButton {
            id: emojiButton
            objectName: "composer_emoji_button"
            implicitWidth: 44
            implicitHeight: 44
            // A keyboard while the panel covers the keyboard's place in the narrow layout.
            text: !bar.wide && bar.controller && bar.controller.emojiPanelShown ? "⌨" : "☺"
            ToolTip.visible: hovered
            ToolTip.text: bar.strings.emoji || ""
            onClicked: {
                if (bar.emojiState)
                    bar.emojiState.pressed()
            }
            HoverHandler {
                objectName: "composer_emoji_button_hover"
                acceptedDevices: PointerDevice.Mouse
                onHoveredChanged: {
                    if (!bar.emojiState)
                        return
                    if (hovered)
                        bar.emojiState.pointerEntered("button")
                    else
                        bar.emojiState.pointerLeft("button")
                }
            }
        }

        ToolButton {
            objectName: "send_button"
            implicitWidth: 44
            implicitHeight: 44
            text: "➤"
            enabled: bar.controller ? bar.controller.canSend : false
            ToolTip.visible: hovered
            ToolTip.text: bar.strings.send || ""
            onClicked: {
                bar.controller.send()
                bar.focusField()
            }
        }
    }

    // The emoji panel. In the narrow layout it lies under the bar and rises into view; in the
    // wide layout it floats above the emoji button.
    readonly property bool emojiPanelShown: controller ? controller.emojiPanelShown : false
    Binding {
        target: bar.emojiState
        property: "hoverMode"
        value: bar.wide
        when: bar.emojiState !== null
    }
    readonly property real windowHeight: Window.height > 0 ? Window.height : 700

    Component {
        id: emojiGrid
        Flow {
            spacing: 4
            padding: 8
            Repeater {
                model: bar.emoji
                delegate: ToolButton {
                    required property string modelData
                    text: modelData
                    font.pixelSize: 20
                    onClicked: bar.controller.insertText(modelData)
                }
            }
        }
    }

    Item {
        id: dockedPanel
        objectName: "composer_emoji_panel"
        readonly property real fullHeight: bar.controller
                                           ? bar.controller.emojiPanelGeometry(0, bar.windowHeight, 0, 0, 0, 0).dockedHeight
                                           : 0
        readonly property bool shown: !bar.wide && bar.emojiPanelShown
        Layout.fillWidth: true
        Layout.topMargin: shown ? 8 - bar.spacing : 0
        Layout.preferredHeight: shown ? fullHeight : 0
        visible: Layout.preferredHeight > 0
        clip: true
        Behavior on Layout.preferredHeight {
            NumberAnimation { duration: 240; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1.0, 1.0] }
        }
        Loader {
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
        property var geometry: ({x: 8, y: 0, width: 360, height: 0})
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
            const placed = bar.controller.emojiPanelGeometry(window.width, window.height, origin.x,
                                                             origin.y, emojiButton.width,
                                                             emojiButton.height)
            // Placed in window coordinates, held relative to the button.
            geometry = {x: placed.x - origin.x, y: placed.y - origin.y,
                        width: placed.width, height: placed.height}
        }
        onClosed: {
            // A tap outside or Escape: the panel flag, the pin and the timers all go.
            if (bar.wide && bar.emojiPanelShown && bar.emojiState)
                bar.emojiState.close()
        }
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 240 }
            NumberAnimation {
                property: "y"
                from: floatingPanel.geometry.y + 24
                to: floatingPanel.geometry.y
                duration: 240
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1.0, 1.0]
            }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 240 }
        }
        background: Rectangle {
            radius: 16
            color: bar.colors.background || "white"
            border.width: 1
            border.color: bar.colors.outline || "#D0D0D0"
            HoverHandler {
                acceptedDevices: PointerDevice.Mouse
                onHoveredChanged: {
                    if (!bar.emojiState)
                        return
                    if (hovered)
                        bar.emojiState.pointerEntered("panel")
                    else
                        bar.emojiState.pointerLeft("panel")
                }
            }
        }
        contentItem: Loader {
            active: floatingPanel.visible
            sourceComponent: emojiGrid
        }
    }

    // The attach menu floats above the attach button in the window's overlay.
    Popup {
        id: attachMenu
        objectName: "composer_attach_menu"
        // Held by the button: a press on the button is no press outside, so it toggles.
        parent: attachButton
        readonly property var entries: bar.controller ? bar.controller.attachEntries : []
        // Relative to the button.
        property var geometry: ({x: 8, width: 248, bottom: 0, maximumHeight: 0})
        padding: 0
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                     | Popup.CloseOnPressOutsideParent
        x: geometry.x
        width: geometry.width
        height: Math.min(entries.length * 44 + 2, geometry.maximumHeight)
        y: geometry.bottom - height
        transformOrigin: Item.BottomLeft
        onAboutToShow: {
            const window = Overlay.overlay
            const origin = attachButton.mapToItem(window, 0, 0)
            if (!bar.controller)
                return
            const placed = bar.controller.attachMenuGeometry(window.width, window.height, origin.x,
                                                             origin.y, attachButton.width,
                                                             attachButton.height)
            geometry = {x: placed.x - origin.x, width: placed.width,
                        bottom: placed.bottom - origin.y, maximumHeight: placed.maximumHeight}
        }
        exit: Transition {
            NumberAnimation { property: "scale"; from: 1; to: 0.8; duration: 150 }
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 }
        }
        background: Rectangle {
            radius: 16
            color: bar.colors.background || "white"
            border.width: 1
            border.color: bar.colors.outline || "#D0D0D0"
        }
        contentItem: ListView {
            clip: true
            interactive: contentHeight > height
            model: attachMenu.entries
            delegate: ItemDelegate {
                required property var modelData
                objectName: "composer_attach_" + modelData.action
                width: ListView.view.width
                height: 44
                text: modelData.label
                onClicked: {
                    const action = modelData.action
                    attachMenu.close()
                    if (bar.controller)
                        bar.controller.runAttachAction(action)
                }
            }
        }
    }
}
