import QtQuick
import QtQuick.Controls
import ZaviVari

// The right pane while no chat is open: the app background with a hint.
Rectangle {
    id: pane
    objectName: "empty_chat_pane"

    required property string text

    gradient: Gradient {
        orientation: Gradient.Vertical
        GradientStop { position: 0; color: Theme.background }
        GradientStop { position: 1; color: Theme.backgroundAlt }
    }

    // The dot grid: every 32 pixels, every second row shifted by 16.
    Canvas {
        anchors.fill: parent
        opacity: 0.06
        onPaint: {
            const context = getContext("2d")
            context.reset()
            context.fillStyle = Theme.textSecondary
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
        width: Math.min(hint.implicitWidth + 40, pane.width - 48)
        height: hint.implicitHeight + 18
        radius: height / 2
        color: Qt.rgba(Theme.background.r, Theme.background.g,
                       Theme.background.b, 0.55)

        Label {
            id: hint
            objectName: "empty_chat_pane_text"
            anchors.centerIn: parent
            width: parent.width - 40
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            text: pane.text
        }
    }
}
