import QtQuick

// The reactions of one message, one chip per key, larger counts first.
Flow {
    id: reactionsRow

    property var reactions: []
    property bool own: false
    property bool compactLight: false
    property var colors: ({})
    property real textScale: 1

    signal toggled(string key)
    signal reactorsRequested(var reaction)

    spacing: 4
    layoutDirection: own ? Qt.RightToLeft : Qt.LeftToRight

    Repeater {
        model: reactionsRow.reactions
        delegate: Rectangle {
            id: chip
            required property var modelData
            readonly property color accent: reactionsRow.colors.accent || "#2B63E6"
            implicitWidth: content.implicitWidth + 16
            implicitHeight: content.implicitHeight + 8
            width: implicitWidth
            height: implicitHeight
            radius: height / 2
            border.width: 1
            border.color: modelData.reactedByMe ? accent : (reactionsRow.colors.divider || "#dddddd")
            color: modelData.reactedByMe
                   ? (reactionsRow.compactLight ? (reactionsRow.colors.ownBubble || "#e3f0ff")
                                                : Qt.rgba(accent.r, accent.g, accent.b, 24 / 255))
                   : (reactionsRow.colors.surface || "white")

            Row {
                id: content
                anchors.centerIn: parent
                spacing: 4
                Image {
                    visible: chip.modelData.image !== ""
                    width: 20
                    height: 20
                    source: chip.modelData.image
                    asynchronous: true
                }
                Text {
                    visible: chip.modelData.label !== ""
                    font.pixelSize: Math.round(14 * reactionsRow.textScale)
                    text: chip.modelData.label
                }
                Text {
                    visible: chip.modelData.count > 1
                    font.pixelSize: Math.round(11 * reactionsRow.textScale)
                    anchors.verticalCenter: parent.verticalCenter
                    color: chip.modelData.reactedByMe ? chip.accent
                                                      : (reactionsRow.colors.textSecondary || "gray")
                    text: chip.modelData.count
                }
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                cursorShape: Qt.PointingHandCursor
                onClicked: (mouse) => {
                    if (mouse.button === Qt.RightButton)
                        reactionsRow.reactorsRequested(chip.modelData)
                    else
                        reactionsRow.toggled(chip.modelData.key)
                }
                onPressAndHold: reactionsRow.reactorsRequested(chip.modelData)
            }
        }
    }
}
