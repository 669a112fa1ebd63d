import QtQuick

// A page of the media viewer, with what of it flies between the chat and the viewer: the
// item its picture is laid out in, the size the picture is drawn at within it (centred), and
// whether it is drawn yet.
Item {
    property Item heroItem: null
    property size heroPaintedSize
    property bool heroReady: false
}
