import QtQuick

// Fades its content in with the enclosing switch's animation when one hands its
// progress down; otherwise shows it unchanged.
Item {
    // The enclosing switch's progress (0 to 1); negative when there is none.
    property real switchProgress: -1

    opacity: switchProgress < 0 ? 1 : switchProgress
    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
}
