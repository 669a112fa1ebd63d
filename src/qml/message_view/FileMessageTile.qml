pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// A file message: the download button, the name and its size and kind, and the caption below.
// A tap saves the file; a file still being sent, or whose sending failed, does nothing.
Item {
    id: tile
    objectName: "file_tile_" + eventId

    property MessageDisplay display: null
    property string eventId: ""
    property messageFileTile file
    property color textColor: Theme.textPrimary
    property color linkColor: Theme.accent
    property real availableWidth: 400

    signal saveRequested()

    implicitWidth: Math.min(400, availableWidth)
    implicitHeight: row.implicitHeight + 2 * Theme.spacingLarge
                    + (caption.visible ? caption.implicitHeight + Theme.spacingSmall : 0)

    Rectangle {
        anchors.fill: area
        radius: Theme.radiusFileRow
        color: area.containsMouse && !tile.file.unsent ? Theme.tint(tile.textColor, Theme.TintFaint)
                                                       : "transparent"
    }

    Row {
        id: row
        x: Theme.spacingLarge
        y: Theme.spacingLarge
        width: tile.width - 2 * Theme.spacingLarge
        spacing: Theme.spacingLarge

        Rectangle {
            objectName: "file_icon_circle"
            width: Theme.controlSize
            height: Theme.controlSize
            radius: width / 2
            // The download icon on a faint circle; the upload spinner stands alone.
            color: tile.file.sending ? "transparent"
                                     : Qt.rgba(tile.textColor.r, tile.textColor.g,
                                               tile.textColor.b, 32 / 255)
            AppIcon {
                anchors.centerIn: parent
                visible: !tile.file.sending
                name: "download"
                color: tile.textColor
                size: Theme.iconStandard
            }
            ProgressBox {
                anchors.centerIn: parent
                visible: tile.file.sending
            }
        }
        Column {
            width: row.width - Theme.controlSize - row.spacing
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "file_name"
                width: parent.width
                elide: Text.ElideRight
                maximumLineCount: 1
                font.weight: 500
                font.pixelSize: Theme.textBody
                color: tile.textColor
                textFormat: Text.PlainText
                text: tile.file.name
            }
            Text {
                objectName: "file_details"
                width: parent.width
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.textBadge
                color: tile.textColor
                textFormat: Text.PlainText
                text: tile.file.details
            }
        }
    }

    MouseArea {
        id: area
        width: parent.width
        height: row.implicitHeight + 2 * Theme.spacingLarge
        hoverEnabled: true
        cursorShape: tile.file.unsent ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: if (!tile.file.unsent) tile.saveRequested()
    }

    // Below the row: selectable, its addresses links of the message.
    SelectableCaption {
        id: caption
        objectName: "file_caption"
        visible: tile.file.caption !== ""
        y: row.implicitHeight + 2 * Theme.spacingLarge + Theme.spacingSmall
        width: tile.width
        display: tile.display
        eventId: tile.eventId
        richText: tile.file.caption !== "" ? tile.file.captionText : ""
        textColor: tile.textColor
        fontSize: Theme.textTitle
        horizontalPadding: Theme.spacingLarge
        verticalPadding: Theme.spacingSmall
    }
}
