import QtQuick
import ZaviVari

// A loading placeholder's hint: a light band that crosses the child from left to right once
// every 1.4 s; none while animations are disabled. It takes the size its caller gives it.
Item {
    id: sweep

    default property alias content: holder.data
    property bool running: true
    // The loop's phase, 0 to 1.
    property real phase
    readonly property bool animating: running && visible && !AnimatedViews.animationsDisabled
    // Where the band begins, in pixels from the child's left edge; it is as wide as the child.
    readonly property real bandX: (AnimatedViews.shimmerBandBegin(phase) + 1) / 2 * width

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
    Item {
        anchors.fill: parent
        clip: true
        visible: sweep.animating
        Rectangle {
            objectName: "shimmer_band"
            x: sweep.bandX
            width: sweep.width
            height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: Theme.shimmerBand }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
}
