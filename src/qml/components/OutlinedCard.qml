import QtQuick

// A card with an outline; its content is clipped to the rounded corners.
Rectangle {
    id: card

    required property var colors
    default property alias content: inner.data

    radius: 18
    color: colors.card
    border.width: 1
    border.color: colors.divider
    clip: true
    implicitWidth: inner.childrenRect.width + 2
    implicitHeight: inner.childrenRect.height + 2

    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: 1
    }
}
