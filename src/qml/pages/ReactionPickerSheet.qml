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
    onClosed: {
        if (picker)
            picker.destroy()
        picker = null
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
        EmojiPickerView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            picker: sheet.picker
        }
    }
}
