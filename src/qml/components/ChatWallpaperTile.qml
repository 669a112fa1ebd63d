import QtQuick
import ZaviVari

// A chat background with rounded corners: the app's pattern, one colour, or a gradient from
// the top-left to the bottom-right corner, its colours evenly spaced.
Item {
    id: background

    property list<color> colors
    property bool pattern: false
    property real radius: 0

    onColorsChanged: paint.requestPaint()
    onRadiusChanged: paint.requestPaint()

    ChatPatternBackground {
        anchors.fill: parent
        visible: background.pattern
        radius: background.radius
    }

    Canvas {
        id: paint
        anchors.fill: parent
        visible: !background.pattern
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const context = getContext("2d")
            context.reset()
            const shades = background.colors
            if (shades.length === 0)
                return
            if (shades.length === 1) {
                context.fillStyle = shades[0]
            } else {
                const gradient = context.createLinearGradient(0, 0, width, height)
                for (let i = 0; i < shades.length; ++i)
                    gradient.addColorStop(i / (shades.length - 1), shades[i])
                context.fillStyle = gradient
            }
            context.beginPath()
            context.roundedRect(0, 0, width, height, background.radius, background.radius)
            context.fill()
        }
    }
}
