pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// What became of a call: who started it, and whether it still runs, how long it took or how
// it ended, with the time badge at the end of the status line.
Item {
    id: tile
    objectName: "call_tile_" + eventId

    property string eventId: ""
    property messageCallTile call
    property color textColor: Theme.textPrimary
    property messageBadge badgeData
    property color badgeColor: Theme.textSecondary
    property bool selected: false
    property real availableWidth: 280

    signal callRequested()
    signal failedTapped()

    implicitWidth: Math.min(280, availableWidth)
    implicitHeight: row.implicitHeight + Theme.spacingRelaxed + Theme.spacingCompact

    Row {
        id: row
        x: Theme.spacingMedium
        y: Theme.spacingRelaxed
        width: tile.width - 2 * Theme.spacingMedium
        spacing: Theme.spacingMedium

        AppIcon {
            objectName: "call_icon"
            anchors.verticalCenter: parent.verticalCenter
            name: tile.call.icon
            color: tile.textColor
            size: Theme.callTileIconSize
        }
        Column {
            objectName: "call_lines"
            width: row.width - Theme.callTileIconSize - row.spacing
            spacing: Theme.callTileLineGap
            Text {
                objectName: "call_title"
                width: parent.width
                wrapMode: Text.Wrap
                font.weight: 600
                font.pixelSize: Theme.textBody
                color: tile.textColor
                textFormat: Text.PlainText
                text: tile.call.title
            }
            Flow {
                width: parent.width
                spacing: Theme.spacingXSmall
                AppIcon {
                    visible: !tile.call.ongoing
                    name: tile.call.outgoing ? "call_made" : "call_received"
                    color: MediaTexts.callArrow(tile.call.unanswered, tile.textColor)
                    size: Theme.iconTiny
                }
                Text {
                    objectName: "call_status"
                    visible: text !== ""
                    font.pixelSize: Theme.textSmall
                    color: tile.textColor
                    textFormat: Text.PlainText
                    text: tile.call.status
                }
                MessageTimeBadge {
                    badgeData: tile.badgeData
                    color: tile.badgeColor
                    onFailedTapped: tile.failedTapped()
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        z: -1
        enabled: !tile.selected
        cursorShape: Qt.PointingHandCursor
        onClicked: tile.callRequested()
    }
}
