pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// The reactions of one message, one chip per key, larger counts first.
Flow {
    id: reactionsRow

    // The reaction chips (MessageDisplay.item's reactions).
    property list<messageReaction> reactions
    property bool own: false
    property bool compactLight: false
    property real textScale: 1

    signal toggled(string key)
    signal reactorsRequested(messageReaction reaction)

    spacing: Theme.spacingXSmall
    layoutDirection: own ? Qt.RightToLeft : Qt.LeftToRight

    Repeater {
        model: reactionsRow.reactions
        delegate: Rectangle {
            id: chip
            required property messageReaction modelData
            objectName: "reaction_chip_" + modelData.key
            readonly property color accent: Theme.accent
            implicitWidth: content.implicitWidth + 2 * Theme.spacingSmall
            implicitHeight: content.implicitHeight + 2 * Theme.spacingXSmall
            width: implicitWidth
            height: implicitHeight
            radius: height / 2
            border.width: 1
            border.color: modelData.reactedByMe ? accent : Theme.divider
            color: modelData.reactedByMe
                   ? (reactionsRow.compactLight ? Theme.ownBubble
                                                : Theme.tint(accent, Theme.TintMedium))
                   : Theme.surface

            Row {
                id: content
                anchors.centerIn: parent
                spacing: Theme.spacingXSmall
                Image {
                    visible: chip.modelData.image !== ""
                    width: 20
                    height: 20
                    source: chip.modelData.image
                    asynchronous: true
                }
                Text {
                    textFormat: Text.PlainText
                    visible: chip.modelData.label !== ""
                    font.pixelSize: Math.round(Theme.textBody * reactionsRow.textScale)
                    text: chip.modelData.label
                }
                Text {
                    textFormat: Text.PlainText
                    visible: chip.modelData.count > 1
                    font.pixelSize: Math.round(Theme.textCaption * reactionsRow.textScale)
                    anchors.verticalCenter: parent.verticalCenter
                    color: chip.modelData.reactedByMe ? chip.accent : Theme.textSecondary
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
