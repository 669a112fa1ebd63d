pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The emoji grid: category tabs, a search over English and Thai names, the skin-tone row of a
// long-pressed emoji, and the sections of eight columns. A choice goes out through the
// picker's emojiSelected.
ColumnLayout {
    id: view
    objectName: "emoji_picker_view"

    property EmojiPickerController picker: null
    readonly property int columns: 8

    spacing: 0

    // The category tabs.
    ListView {
        objectName: "emoji_category_tabs"
        Layout.fillWidth: true
        Layout.preferredHeight: Theme.controlSize
        orientation: ListView.Horizontal
        clip: true
        model: view.picker ? view.picker.categories : []
        delegate: ToolButton {
            id: tab
            required property var modelData
            objectName: "emoji_category_" + modelData.category
            // The icon shows; the name is the tooltip and what a screen reader says.
            text: modelData.label
            display: AbstractButton.IconOnly
            checked: view.picker !== null && view.picker.selectedCategory === modelData.category
            contentItem: AppIcon {
                objectName: "emoji_category_icon"
                name: tab.modelData.icon
                color: tab.checked ? Theme.accent : Theme.textSecondary
            }
            ToolTip.visible: hovered
            ToolTip.text: modelData.label
            ToolTip.delay: Theme.durationStandard
            Accessible.name: modelData.label
            onClicked: {
                search.text = ""
                grid.positionViewAtBeginning()
                view.picker.selectCategory(modelData.category)
            }
        }
    }
    TextField {
        id: search
        objectName: "emoji_search"
        Layout.fillWidth: true
        Layout.margins: Theme.spacingSmall
        placeholderText: qsTrId("emojiSearchHint")
        onTextChanged: if (view.picker) view.picker.query = text
    }
    // Skin tones of the long-pressed emoji: the unmodified one first.
    Row {
        objectName: "emoji_skin_tones"
        visible: view.picker !== null && view.picker.skinToneTarget !== ""
        Layout.fillWidth: true
        Repeater {
            model: view.picker ? view.picker.skinToneChoices : []
            delegate: ToolButton {
                id: tone
                required property string modelData
                text: modelData
                font.pixelSize: Theme.textLarge
                onClicked: view.picker.selectEmoji(modelData, "", false)
            }
        }
    }
    Text {
        objectName: "emoji_recent_hint"
        visible: view.picker !== null && view.picker.showsRecentHint
        Layout.fillWidth: true
        Layout.margins: Theme.spacingMedium
        horizontalAlignment: Text.AlignHCenter
        text: qsTrId("emojiRecentHint")
        color: Theme.textSecondary
        font.pixelSize: Theme.textSmall
    }
    ListView {
        id: grid
        objectName: "emoji_sections"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: view.picker ? view.picker.sections : []
        delegate: Column {
            id: section
            required property var modelData
            width: grid.width
            Text {
                text: section.modelData.label
                color: Theme.textSecondary
                font.pixelSize: Theme.textSmall
                padding: Theme.spacingSmall
            }
            Grid {
                columns: view.columns
                Repeater {
                    model: section.modelData.emoji
                    delegate: ToolButton {
                        id: cell
                        required property var modelData
                        width: grid.width / view.columns
                        height: width
                        text: modelData.emoji
                        font.pixelSize: Theme.textLarge
                        ToolTip.visible: hovered
                        ToolTip.text: modelData.name
                        ToolTip.delay: Theme.durationStandard
                        onClicked: view.picker.selectEmoji(modelData.emoji, modelData.name,
                                                           modelData.hasSkinTone)
                        onPressAndHold: view.picker.openSkinTones(modelData.emoji,
                                                                  modelData.hasSkinTone)
                    }
                }
            }
        }
    }
}
