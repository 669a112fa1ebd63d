import QtQuick
import QtQuick.Controls
import ZaviVari

// A picture over the whole window: fitted without cropping, fading in, zoomed up to ten times
// its fitted size about the fingers (pinch) or the pointer (wheel) and panned, never leaving the
// window. A tap beside the picture closes it, a tap on it does nothing; a zoom or pan that ends
// with a fast downward fling closes it too.
// `opened` and `closed` tell what plays media that the viewer is in front.
Popup {
    id: viewer
    objectName: "picture_viewer"

    // The picture's image source (image://event/..., image://mxc/...).
    property string source: ""
    readonly property real zoom: picture.scale
    // The downward speed of the running gesture, and of the last one at its end, in pixels
    // per second.
    property real gestureSpeed: 0
    property real endSpeed: 0

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    dim: false
    padding: 0
    closePolicy: Popup.CloseOnEscape

    onAboutToShow: resetView()
    onClosed: source = ""

    // Where the picture is panned to, kept within the viewer: zoomed larger than the viewer
    // it covers it, smaller it lies wholly in it.
    property real panX: 0
    property real panY: 0

    function resetView() {
        picture.scale = 1
        panTo(0, 0)
    }
    function panTo(x: real, y: real) {
        const zoomed = picture.scale
        panX = gesture.pannedOffset(x, picture.x + picture.width / 2,
                                    picture.paintedWidth * zoomed, viewer.availableWidth)
        panY = gesture.pannedOffset(y, picture.y + picture.height / 2,
                                    picture.paintedHeight * zoomed, viewer.availableHeight)
    }
    // Zooms from `fromZoom` and `fromPan` (where the gesture started) to `zoom`: the picture's
    // point that lay under `from` comes to lie under `to`, as far as the viewer lets it go.
    function zoomAbout(zoom: real, fromZoom: real, fromPan: point, from: point, to: point) {
        const shown = gesture.clampedZoom(zoom)
        panX = gesture.zoomedOffset(fromPan.x, fromZoom, shown, from.x, to.x,
                                    picture.x + picture.width / 2, picture.paintedWidth,
                                    viewer.availableWidth)
        panY = gesture.zoomedOffset(fromPan.y, fromZoom, shown, from.y, to.y,
                                    picture.y + picture.height / 2, picture.paintedHeight,
                                    viewer.availableHeight)
        picture.scale = shown
    }
    // The gesture ended: a fast downward fling closes the viewer; otherwise a picture at its
    // fitted size goes back to the middle.
    function gestureEnded() {
        endSpeed = gestureSpeed
        if (gesture.closesOnFling(gestureSpeed)) {
            close()
        } else if (picture.scale <= gesture.minZoom) {
            panTo(0, 0)
        }
        gestureSpeed = 0
    }
    // Whether the point (in the viewer) is on the picture as it is drawn now.
    function onPicture(point: point): bool {
        const halfWidth = picture.paintedWidth * picture.scale / 2
        const halfHeight = picture.paintedHeight * picture.scale / 2
        const centreX = picture.x + picture.width / 2 + panX
        const centreY = picture.y + picture.height / 2 + panY
        return Math.abs(point.x - centreX) <= halfWidth && Math.abs(point.y - centreY) <= halfHeight
    }

    PictureViewerGesture {
        id: gesture
        windowHeight: viewer.height
    }

    background: Rectangle {
        objectName: "picture_viewer_backdrop"
        color: Theme.viewerBackdrop
    }

    TapHandler {
        onTapped: (eventPoint) => {
            if (!viewer.onPicture(eventPoint.position))
                viewer.close()
        }
    }

    Image {
        id: picture
        objectName: "picture_viewer_picture"
        width: viewer.availableWidth
        height: viewer.availableHeight
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        source: viewer.source
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: AnimatedViews.duration(Theme.durationShort) }
        }
        transform: Translate {
            objectName: "picture_viewer_pan"
            x: viewer.panX
            y: viewer.panY
        }
        // Zoomed back out, it lies in the middle again.
        onScaleChanged: if (scale <= gesture.minZoom) viewer.panTo(0, 0)
    }

    // Two fingers zoom the picture about their midpoint, which it follows.
    PinchHandler {
        objectName: "picture_viewer_pinch"
        target: null
        property real startZoom: 1
        property point startPan
        property point startCentroid
        onActiveChanged: {
            if (active) {
                viewer.gestureSpeed = 0
                startZoom = picture.scale
                startPan = Qt.point(viewer.panX, viewer.panY)
                startCentroid = centroid.position
            } else {
                viewer.gestureEnded()
            }
        }
        onUpdated: {
            if (active)
                viewer.zoomAbout(startZoom * activeScale, startZoom, startPan, startCentroid,
                                 centroid.position)
        }
        onCentroidChanged: if (active) viewer.gestureSpeed = centroid.velocity.y
    }
    // One finger or the mouse drags the picture about.
    DragHandler {
        objectName: "picture_viewer_drag"
        target: null
        // Two fingers are the pinch's.
        maximumPointCount: 1
        property point startPan
        onActiveChanged: {
            if (active) {
                viewer.gestureSpeed = 0
                startPan = Qt.point(viewer.panX, viewer.panY)
            } else {
                viewer.gestureEnded()
            }
        }
        onTranslationChanged: {
            if (active)
                viewer.panTo(startPan.x + translation.x, startPan.y + translation.y)
        }
        onCentroidChanged: if (active) viewer.gestureSpeed = centroid.velocity.y
    }
    // The wheel zooms about the mouse pointer.
    WheelHandler {
        id: wheel
        objectName: "picture_viewer_wheel"
        target: null
        onWheel: (event) => {
            const at = wheel.point.position
            viewer.zoomAbout(gesture.wheelZoom(picture.scale, event.angleDelta.y), picture.scale,
                             Qt.point(viewer.panX, viewer.panY), at, at)
        }
    }

    HeaderIconButton {
        objectName: "picture_viewer_close"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.spacingLarge
        iconName: "close"
        tip: qsTrId("close")
        color: Theme.onAccent
        background: Rectangle {
            radius: width / 2
            color: Theme.viewerControl
        }
        onClicked: viewer.close()
    }
}
