pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// The emoji offered by the composer and the send-file caption, in rows that wrap; a press
// hands the emoji to the owner, who inserts it.
Flow {
    id: grid

    signal picked(string emoji)

    readonly property list<string> emoji: ["😀", "😂", "😍", "👍", "🙏", "🎉", "❤️", "😢", "😮",
                                           "🔥", "👏", "✅"]

    spacing: Theme.spacingXSmall
    padding: Theme.spacingSmall

    Repeater {
        model: grid.emoji
        delegate: ToolButton {
            id: emojiButton
            required property string modelData
            text: modelData
            font.pixelSize: Theme.textLarge
            onClicked: grid.picked(emojiButton.modelData)
        }
    }
}
