pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// Three dots bouncing one after the other, one cycle every 1.2 s, while someone types.
Row {
    id: dots

    property bool running: false
    property color color: Theme.primary
    readonly property int dotSize: 5
    readonly property int cycle: 1200
    readonly property int lift: 3

    spacing: 2
    height: dotSize + lift

    Repeater {
        model: 3
        delegate: Rectangle {
            id: typingDot
            required property int index
            width: dots.dotSize
            height: dots.dotSize
            radius: width / 2
            color: dots.color
            y: dots.lift

            SequentialAnimation on y {
                running: dots.running && dots.visible
                loops: Animation.Infinite
                PauseAnimation { duration: typingDot.index * dots.cycle / 6 }
                NumberAnimation { to: 0; duration: dots.cycle / 6; easing.type: Easing.OutQuad }
                NumberAnimation { to: dots.lift; duration: dots.cycle / 6; easing.type: Easing.InQuad }
                PauseAnimation { duration: dots.cycle * 2 / 3 - typingDot.index * dots.cycle / 6 }
            }
        }
    }
}
