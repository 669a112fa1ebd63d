import QtQuick
import ZaviVari

// One placeholder shape of a ShimmerSweep: the sweep's band is drawn inside its outline,
// where it crosses it.
Rectangle {
    id: shape

    required property ShimmerSweep sweep
    // The band's gradient stops across this shape: a list of {position, strength}. Read
    // again on every frame of the sweep, so the band follows the shape wherever it lies.
    readonly property var stops: {
        if (!sweep || !sweep.animating) {
            return AnimatedViews.shimmerShapeStops(0, 0, 0, 0);
        }
        const left = shape.mapToItem(sweep, 0, 0).x;
        return AnimatedViews.shimmerShapeStops(sweep.phase, left, width, sweep.width);
    }

    color: Theme.inputFill

    function bandColor(strength) {
        return Qt.rgba(Theme.shimmerBand.r, Theme.shimmerBand.g, Theme.shimmerBand.b,
                       Theme.shimmerBand.a * strength);
    }

    Rectangle {
        objectName: "shimmer_band"
        anchors.fill: parent
        radius: shape.radius
        visible: shape.sweep !== null && shape.sweep.animating
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: shape.stops[0].position; color: shape.bandColor(shape.stops[0].strength) }
            GradientStop { position: shape.stops[1].position; color: shape.bandColor(shape.stops[1].strength) }
            GradientStop { position: shape.stops[2].position; color: shape.bandColor(shape.stops[2].strength) }
            GradientStop { position: shape.stops[3].position; color: shape.bandColor(shape.stops[3].strength) }
            GradientStop { position: shape.stops[4].position; color: shape.bandColor(shape.stops[4].strength) }
        }
    }
}
