import QtQuick

// The small picture of a pinned image or video, cropped to its square; nothing without one.
Item {
    id: thumbnail

    // The "image://event/..." address, or "".
    property string picture
    property int side: 36

    implicitWidth: side
    implicitHeight: side
    visible: picture !== ""

    Image {
        anchors.fill: parent
        sourceSize.width: thumbnail.side * 2
        sourceSize.height: thumbnail.side * 2
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        clip: true
        source: thumbnail.picture
    }
}
