import QtQuick
import QtQuick.Controls
import ZaviVari

// A picture over the whole window: fitted without cropping, fading in, zoomed (pinch or
// wheel) and panned up to ten times its fitted size. A tap beside the picture closes it, a
// tap on it does nothing; a zoom or pan that ends with a fast downward fling closes it too.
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

    function resetView() {
        picture.scale = 1
        picture.x = 0
        picture.y = 0
    }
    // The gesture ended: a fast downward fling closes the viewer; otherwise a picture at its
    // fitted size goes back to the middle.
    function gestureEnded() {
        endSpeed = gestureSpeed
        if (gesture.closesOnFling(gestureSpeed)) {
            close()
        } else if (picture.scale <= gesture.minZoom) {
            picture.x = 0
            picture.y = 0
        }
        gestureSpeed = 0
    }
    // Whether the point (in the viewer) is on the picture as it is drawn now.
    function onPicture(point: point): bool {
        const halfWidth = picture.paintedWidth * picture.scale / 2
        const halfHeight = picture.paintedHeight * picture.scale / 2
        const centreX = picture.x + picture.width / 2
        const centreY = picture.y + picture.height / 2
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
    }

    PinchHandler {
        objectName: "picture_viewer_pinch"
        target: picture
        minimumScale: gesture.minZoom
        maximumScale: gesture.maxZoom
        minimumRotation: 0
        maximumRotation: 0
        onActiveChanged: {
            if (active)
                viewer.gestureSpeed = 0
            else
                viewer.gestureEnded()
        }
        onCentroidChanged: if (active) viewer.gestureSpeed = centroid.velocity.y
    }
    DragHandler {
        objectName: "picture_viewer_drag"
        target: picture
        onActiveChanged: {
            if (active)
                viewer.gestureSpeed = 0
            else
                viewer.gestureEnded()
        }
        onCentroidChanged: if (active) viewer.gestureSpeed = centroid.velocity.y
    }
    WheelHandler {
        objectName: "picture_viewer_wheel"
        target: null
        onWheel: (event) => {
            picture.scale = gesture.wheelZoom(picture.scale, event.angleDelta.y)
            if (picture.scale <= gesture.minZoom)
                viewer.resetView()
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
