pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// The painted bubble: a rounded rectangle whose four corners may differ, and the tail.
// Built from plain rectangles (geometry, no per-bubble texture) because a timeline shows
// thousands of them; only the rare failure border and the tail are painted.
Item {
    id: shape

    property color color: Theme.card
    property bubbleRadii radii
    // Top-left, top-right, bottom-right, bottom-left.
    readonly property list<real> corners: [radii.topLeft, radii.topRight, radii.bottomRight,
                                           radii.bottomLeft]
    property bool tail: false
    property bool own: false
    property color borderColor: "transparent"
    // The border is drawn just outside the bubble.
    readonly property int borderWidth: 1
    property bool shadow: false

    readonly property real large: Math.max(radii.topLeft, radii.topRight, radii.bottomRight,
                                           radii.bottomLeft)

    // A light shadow under the bubble (offset 0,1, blur about 2).
    Rectangle {
        visible: shape.shadow
        x: -0.5
        y: 1
        width: parent.width + 1
        height: parent.height + 0.5
        radius: shape.large
        color: Theme.shadowOuter
    }
    Rectangle {
        visible: shape.shadow
        y: 0.5
        width: parent.width
        height: parent.height + 0.5
        radius: shape.large
        color: Theme.shadowInner
    }

    Rectangle {
        anchors.fill: parent
        radius: Math.min(shape.large, parent.height / 2, parent.width / 2)
        color: shape.color
    }

    // Corners smaller than the large radius: square off the big rounding and round it
    // again with the small one.
    Repeater {
        model: 4
        delegate: Item {
            id: corner
            required property int index
            readonly property real r: shape.corners[index]
            readonly property real big: Math.min(shape.large, shape.height / 2, shape.width / 2)
            readonly property bool atRight: index === 1 || index === 2
            readonly property bool atBottom: index === 2 || index === 3
            visible: r < big
            width: big
            height: big
            x: atRight ? shape.width - width : 0
            y: atBottom ? shape.height - height : 0
            Rectangle {
                color: shape.color
                x: corner.atRight ? 0 : corner.r
                width: corner.width - corner.r
                height: corner.height
            }
            Rectangle {
                color: shape.color
                y: corner.atBottom ? 0 : corner.r
                width: corner.width
                height: corner.height - corner.r
            }
            Rectangle {
                color: shape.color
                width: 2 * corner.r
                height: 2 * corner.r
                radius: corner.r
                x: corner.atRight ? corner.width - width : 0
                y: corner.atBottom ? corner.height - height : 0
            }
        }
    }

    BoundLoader {
        active: shape.borderColor.a > 0
        anchors.fill: parent
        anchors.margins: -shape.borderWidth
        sourceComponent: Canvas {
            anchors.fill: parent
            readonly property list<real> r: shape.corners
            readonly property color edge: shape.borderColor
            onRChanged: requestPaint()
            onEdgeChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const inset = shape.borderWidth
                const w = width - 2 * inset, h = height - 2 * inset
                ctx.translate(inset, inset)
                const tl = r[0], tr = r[1], br = r[2], bl = r[3]
                ctx.beginPath()
                ctx.moveTo(tl, 0)
                ctx.lineTo(w - tr, 0)
                ctx.quadraticCurveTo(w, 0, w, tr)
                ctx.lineTo(w, h - br)
                ctx.quadraticCurveTo(w, h, w - br, h)
                ctx.lineTo(bl, h)
                ctx.quadraticCurveTo(0, h, 0, h - bl)
                ctx.lineTo(0, tl)
                ctx.quadraticCurveTo(0, 0, tl, 0)
                ctx.closePath()
                ctx.strokeStyle = edge
                ctx.lineWidth = shape.borderWidth
                ctx.stroke()
            }
        }
    }

    // The tail at the sender-side bottom corner: a small painted area, mirrored for others.
    BoundLoader {
        active: shape.tail
        width: 20
        height: 16
        x: shape.own ? shape.width - 12 : -8
        y: shape.height - 15
        sourceComponent: Canvas {
            anchors.fill: parent
            readonly property color fill: shape.color
            readonly property bool own: shape.own
            onFillChanged: requestPaint()
            onOwnChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                // Bubble coordinates (w, h) map to (12, 15) here for own messages.
                const ox = own ? 12 : 8, sx = own ? 1 : -1, oy = 15
                ctx.beginPath()
                ctx.moveTo(ox - sx * 8, oy - 14)
                ctx.quadraticCurveTo(ox - sx * 1, oy - 2, ox + sx * 5, oy - 1)
                ctx.quadraticCurveTo(ox - sx * 5, oy + 1, ox - sx * 12, oy - 5)
                ctx.closePath()
                ctx.fillStyle = fill
                ctx.fill()
            }
        }
    }
}
