import QtQuick
import QtQuick.Controls
import ZaviVari

// The right pane while no chat is open: the app background with a hint.
ChatPatternBackground {
    id: pane
    objectName: "empty_chat_pane"

    required property string text
    // The hint's distance from the edges of its pill.
    readonly property int hintPaddingX: 20
    readonly property int hintPaddingY: 9

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(hint.implicitWidth + 2 * pane.hintPaddingX,
                        pane.width - 2 * Theme.spacingXLarge)
        height: hint.implicitHeight + 2 * pane.hintPaddingY
        radius: height / 2
        color: Theme.hintBackdrop

        Label {
            id: hint
            objectName: "empty_chat_pane_text"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            width: parent.width - 2 * pane.hintPaddingX
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            text: pane.text
        }
    }
}
