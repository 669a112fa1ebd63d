import QtQuick

// Touches that begin here never start the page's swipe gesture; tiles with horizontal
// controls wrap them in it.
Item {
    readonly property bool noPageSwipeRegion: true

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
}
