import QtQuick
import ZaviVari

// A loading placeholder's hint: a light band that crosses the placeholder shapes from left
// to right once every 1.4 s; none while animations are disabled. The band lights only the
// shapes (each a ShimmerShape naming this sweep), never the room between them. It takes the
// size its caller gives it.
Item {
    id: sweep

    default property alias content: holder.data
    property bool running: true
    // The loop's phase, 0 to 1.
    property real phase
    readonly property bool animating: running && visible && !AnimatedViews.animationsDisabled

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: AnimatedViews.shimmerSweepPeriod
        loops: Animation.Infinite
        running: sweep.animating
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
