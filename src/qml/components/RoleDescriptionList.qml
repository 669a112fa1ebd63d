pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// What a role allows, one bullet per line of its description; a long line wraps under its
// own text, not under the bullet.
ColumnLayout {
    id: list

    property string text: ""
    // The lines, from the text unless given.
    property var lines: text.length > 0 ? text.split("\n") : []

    spacing: 2

    Repeater {
        model: list.lines
        delegate: RowLayout {
            id: item
            required property string modelData
            Layout.fillWidth: true
            spacing: 0
            Label {
                Layout.alignment: Qt.AlignTop
                textFormat: Text.PlainText
                font.pixelSize: Theme.textSmall
                color: Theme.textSecondary
                text: "•  "
            }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: Theme.textSmall
                color: Theme.textSecondary
                text: item.modelData
            }
        }
    }
}
