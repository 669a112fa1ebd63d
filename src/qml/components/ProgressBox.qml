import QtQuick
import ZaviVari

// A progress placeholder of a size: the caller's view when it gives one, else a circular
// progress indicator with a thin stroke at the box's centre.
Item {
    id: box

    property Component builder: null
    property bool running: true
    // The share done, 0 to 1, drawn as the arc's length; below 0 the arc keeps turning.
    property real progress: -1
    // The ring's colour.
    property color color: Theme.primary
    readonly property bool determinate: progress >= 0

    implicitWidth: builder ? custom.implicitWidth : Theme.progressIndicatorSize
    implicitHeight: builder ? custom.implicitHeight : Theme.progressIndicatorSize

    Loader {
        id: custom
        objectName: "progress_box_custom"
        anchors.fill: parent
        active: box.builder !== null
        sourceComponent: box.builder
    }

    // An arc that grows and shrinks while the whole turns, as the platform's indeterminate
    // circular indicator does.
    Item {
        id: indicator
        objectName: "progress_box_indicator"
        readonly property int strokeWidth: Theme.progressStrokeWidth
        readonly property bool spinning: visible && box.running && box.visible && !box.determinate
        // The arc's length, in degrees.
        property real arc

        anchors.centerIn: parent
        visible: box.builder === null
        // Its own size where the box has room, else as large as the box allows.
        width: Math.min(Theme.progressIndicatorSize, box.width, box.height)
        height: width

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: Theme.durationStandard * 6
            loops: Animation.Infinite
            running: indicator.spinning
        }
        // A share done is drawn from the top.
        Binding {
            target: indicator
            property: "rotation"
            when: box.determinate
            value: 0
        }
        SequentialAnimation on arc {
            loops: Animation.Infinite
            running: indicator.spinning
            NumberAnimation { from: 20; to: 270; duration: Theme.durationStandard * 3; easing.type: Easing.InOutCubic }
            NumberAnimation { from: 270; to: 20; duration: Theme.durationStandard * 3; easing.type: Easing.InOutCubic }
        }

        Canvas {
            id: ring
            // Drawn again when the arc or the theme's colour changes.
            property color stroke: box.color
            property real arc: box.determinate ? Math.min(box.progress, 1) * 360
                                               : Math.max(20, indicator.arc)
            anchors.fill: parent
            onStrokeChanged: requestPaint()
            onArcChanged: requestPaint()
            onPaint: {
                const context = getContext("2d");
                context.reset();
                const inset = indicator.strokeWidth / 2;
                const radius = Math.min(width, height) / 2 - inset;
                context.lineWidth = indicator.strokeWidth;
                context.lineCap = "square";
                context.strokeStyle = stroke;
                context.beginPath();
                const start = -Math.PI / 2;
                context.arc(width / 2, height / 2, radius, start,
                            start + arc * Math.PI / 180, false);
                context.stroke();
            }
        }
    }
}
