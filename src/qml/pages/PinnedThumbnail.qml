import QtQuick
import ZaviVari

// The small picture of a pinned image or video, cropped to its square with rounded corners
// (the picture comes cut so: its source asks for the corners); nothing without one. A box of
// the same shape stands in until it has loaded, and the picture fades in over it.
Item {
    id: thumbnail

    // The "image://event/...&corner=" address, or "".
    property string picture
    property int side: 36

    implicitWidth: side
    implicitHeight: side
    visible: picture !== ""

    Rectangle {
        objectName: "pinned_thumbnail_placeholder"
        anchors.fill: parent
        radius: Theme.radiusThumbnail
        antialiasing: true
        color: Theme.background
        visible: image.status !== Image.Ready
    }

    Image {
        id: image
        objectName: "pinned_thumbnail_picture"
        anchors.fill: parent
        sourceSize.width: thumbnail.side * Screen.devicePixelRatio
        sourceSize.height: thumbnail.side * Screen.devicePixelRatio
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        clip: true
        source: thumbnail.picture
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity {
            enabled: !AnimatedViews.animationsDisabled
            NumberAnimation { duration: Theme.durationShort }
        }
    }
}
