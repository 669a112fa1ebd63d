import QtQuick
import ZaviVari

// The app's pattern background: the background colours from top to bottom under a grid of
// dots, every 32 pixels, every second row shifted by 16.
Rectangle {
    gradient: Gradient {
        orientation: Gradient.Vertical
        GradientStop { position: 0; color: Theme.background }
        GradientStop { position: 1; color: Theme.backgroundAlt }
    }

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
}
