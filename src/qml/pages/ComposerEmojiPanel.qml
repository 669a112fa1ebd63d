pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The composer's emoji panel: the emoji grid or the stickers, and under them the "Emojis" and
// "Stickers" tabs and, with the emoji, the Delete key, which takes back one whole character
// before the caret. A sticker goes out at once.
ColumnLayout {
    id: panel

    required property ChatPageController controller
    property EmojiPickerController picker: null
    property ImagePackPicker stickers: null
    property bool showStickers: false

    spacing: 0
    Component.onCompleted: {
        picker = controller.createEmojiPicker(panel)
        stickers = controller.createImagePackPicker(panel, false)
    }

    Connections {
        target: panel.stickers
        function onImageSelected(image: var) {
            panel.controller.sendSticker(image)
        }
    }
    Connections {
        target: panel.picker
        function onEmojiSelected(emoji: string) {
            panel.controller.insertText(emoji)
        }
    }

    EmojiPickerView {
        visible: !panel.showStickers
        Layout.fillWidth: true
        Layout.fillHeight: true
        picker: panel.picker
    }
    ImagePackPickerView {
        visible: panel.showStickers
        Layout.fillWidth: true
        Layout.fillHeight: true
        picker: panel.stickers
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: Theme.divider
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spacingTiny
        Button {
            objectName: "composer_emoji_tab"
            Layout.fillWidth: true
            text: qsTrId("emojiPanelEmojis")
            highlighted: !panel.showStickers
            onClicked: panel.showStickers = false
        }
        Button {
            objectName: "composer_sticker_tab"
            Layout.fillWidth: true
            text: qsTrId("emojiPanelStickers")
            highlighted: panel.showStickers
            onClicked: panel.showStickers = true
        }
        HeaderIconButton {
            visible: !panel.showStickers
            objectName: "composer_emoji_backspace"
            iconName: "backspace"
            tip: qsTrId("messageDelete")
            onClicked: panel.controller.deleteBeforeCursor()
        }
    }
}
