import QtQuick
import QtQuick.Controls
import ZaviVari

// The right pane while no chat is open: the app background with a hint.
Rectangle {
    id: pane
    objectName: "empty_chat_pane"

    required property string text
    // The hint's distance from the edges of its pill.
    readonly property int hintPaddingX: 20
    readonly property int hintPaddingY: 9

    gradient: Gradient {
        orientation: Gradient.Vertical
        GradientStop { position: 0; color: Theme.background }
        GradientStop { position: 1; color: Theme.backgroundAlt }
    }

    // The dot grid: every 32 pixels, every second row shifted by 16.
    Canvas {
        anchors.fill: parent
        onPaint: {
            const context = getContext("2d")
            context.reset()
            context.fillStyle = Theme.patternDot
            let row = 0
            for (let y = 12; y < height; y += 32) {
                for (let x = 12 + (row % 2) * 16; x < width; x += 32) {
                    context.beginPath()
                    context.arc(x, y, 1.3, 0, 2 * Math.PI)
                    context.fill()
                }
                row++
            }
        }
    }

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
