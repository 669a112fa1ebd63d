pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// "More reactions": any emoji for the message; the choice comes out through picked.
AppSheet {
    id: sheet
    objectName: "reaction_picker"

    property string eventId: ""
    // Made by the page when the sheet opens, gone when it closes.
    property EmojiPickerController picker: null
    // The room's emotes; one reacts with its address.
    property ImagePackPicker emotes: null

    signal picked(string eventId, string key)

    contentHeightWanted: placement.height

    Connections {
        target: sheet.picker
        function onEmojiSelected(emoji: string) {
            const target = sheet.eventId
            sheet.close()
            sheet.picked(target, emoji)
        }
    }
    Connections {
        target: sheet.emotes
        function onImageSelected(image: var) {
            const target = sheet.eventId
            sheet.close()
            sheet.picked(target, image.url)
        }
    }
    onClosed: {
        if (picker)
            picker.destroy()
        picker = null
        if (emotes)
            emotes.destroy()
        emotes = null
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        SheetHeader {
            id: header
            Layout.fillWidth: true
            title: qsTrId("messageActionMoreReactions")
            trailing: HeaderIconButton {
                iconName: "close"
                tip: qsTrId("close")
                onClicked: sheet.close()
            }
        }
        TabBar {
            id: tabs
            Layout.fillWidth: true
            TabButton { text: qsTrId("emojiPanelEmojis") }
            TabButton { text: qsTrId("emojiPanelStickers") }
        }
        EmojiPickerView {
            visible: tabs.currentIndex === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            picker: sheet.picker
        }
        ImagePackPickerView {
            visible: tabs.currentIndex === 1
            Layout.fillWidth: true
            Layout.fillHeight: true
            picker: sheet.emotes
        }
    }
}
