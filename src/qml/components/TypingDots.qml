pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// Three dots that rise in turn while someone types, one period every 1.2 s; still while
// animations are disabled.
Item {
    id: dots

    property bool running: false
    property color color: Theme.primary
    property real dotSize: 5
    // The loop's phase, 0 to 1.
    property real phase
    readonly property bool animating: running && visible && !AnimatedViews.animationsDisabled

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: AnimatedViews.typingDotsPeriod
        loops: Animation.Infinite
        running: dots.animating
    }
    onAnimatingChanged: {
        if (!animating)
            phase = 0
    }

    Row {
        id: row
        Repeater {
            model: 3
            delegate: Item {
                id: slot
                objectName: "typing_dot_" + index
                required property int index
                // A quarter of a dot on each side, a dot above and below.
                width: dots.dotSize * 1.5
                height: dots.dotSize * 3
                Rectangle {
                    objectName: "typing_dot_shape_" + slot.index
                    x: dots.dotSize / 4
                    y: dots.dotSize - dots.dotSize * AnimatedViews.typingDotLift(dots.phase, slot.index)
                    width: dots.dotSize
                    height: dots.dotSize
                    radius: width / 2
                    color: dots.color
                }
            }
        }
    }
}
