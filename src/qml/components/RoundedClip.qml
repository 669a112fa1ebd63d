import QtQuick

// Cuts what it holds to its box with rounded corners, without a shader, so that every
// renderer (the software one too) draws it the same: the box itself clips, and so do three
// boxes turned by 22.5, 45 and 67.5 degrees, each just touching the four corner arcs. What
// is left is the rounded box, its corners polygons that keep within a pixel of the arcs. Taps
// outside the cut reach nothing inside it.
Item {
    id: root

    default property alias content: inner.data
    property real radius: 0

    // The corner radius the box has room for.
    readonly property real cornerRadius: Math.max(0, Math.min(radius, width / 2, height / 2))

    clip: true

    // A box turned by `degrees` around the root's centre that touches the corner arcs, and in
    // it the root's box turned back.
    component TurnedCut: Item {
        id: turned
        required property real degrees
        required property real boxWidth
        required property real boxHeight
        required property real cornerRadius
        default property alias content: upright.data
        readonly property real turn: degrees * Math.PI / 180
        readonly property real straightX: boxWidth / 2 - cornerRadius
        readonly property real straightY: boxHeight / 2 - cornerRadius
        clip: cornerRadius > 0
        rotation: degrees
        width: 2 * (Math.abs(Math.cos(turn)) * straightX + Math.abs(Math.sin(turn)) * straightY
                    + cornerRadius)
        height: 2 * (Math.abs(Math.sin(turn)) * straightX + Math.abs(Math.cos(turn)) * straightY
                     + cornerRadius)
        x: (boxWidth - width) / 2
        y: (boxHeight - height) / 2
        Item {
            id: upright
            rotation: -turned.degrees
            width: turned.boxWidth
            height: turned.boxHeight
            x: (turned.width - width) / 2
            y: (turned.height - height) / 2
        }
    }

    TurnedCut {
        degrees: 22.5
        boxWidth: root.width
        boxHeight: root.height
        cornerRadius: root.cornerRadius
        TurnedCut {
            degrees: 45
            boxWidth: root.width
            boxHeight: root.height
            cornerRadius: root.cornerRadius
            TurnedCut {
                degrees: 67.5
                boxWidth: root.width
                boxHeight: root.height
                cornerRadius: root.cornerRadius
                Item {
                    id: inner
                    width: root.width
                    height: root.height
                    // The software renderer takes an opaque item as covering its whole box
                    // and leaves out what lies below it there, corners included; a hair of
                    // transparency, below what it draws, keeps it from doing so.
                    opacity: GraphicsInfo.api === GraphicsInfo.Software ? 0.999 : 1
                }
            }
        }
    }
}
