import QtQuick

// The small picture of a pinned image or video, cropped to its square; nothing without one.
Image {
    id: thumbnail

    // The "image://event/..." address, or "".
    property string picture
    property int side: 36

    implicitWidth: side
    implicitHeight: side
    sourceSize.width: side * 2
    sourceSize.height: side * 2
    fillMode: Image.PreserveAspectCrop
    asynchronous: true
    clip: true
    source: picture
    visible: picture !== ""
}
