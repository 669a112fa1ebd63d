pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// A video message: its thumbnail (or placeholder) with the play glyph and its length; a tap
// opens the full-window viewer.
Item {
    id: tile
    objectName: "video_tile_" + eventId

    property MessageDisplay display: null
    property string eventId: ""
    property messageVideoTile video
    property messageBadge badgeData
    property color badgeColor: Theme.textSecondary
    property color linkColor: Theme.accent
    property color textColor: Theme.textPrimary

    signal failedTapped()

    implicitWidth: video.width
    implicitHeight: picture.height + (captionText.visible ? captionText.implicitHeight : 0)

    Rectangle {
        id: picture
        width: tile.video.width
        height: tile.video.height
        color: Theme.backgroundAlt
        border.width: tile.video.caption === "" ? 1 : 0
        border.color: Theme.outline
        clip: true
        Accessible.role: Accessible.Button
        Accessible.name: qsTrId("videoPlay")

        Image {
            anchors.fill: parent
            visible: poster.status !== Image.Ready
            asynchronous: true
            sourceSize.width: tile.video.width
            sourceSize.height: tile.video.height
            source: tile.video.blurhash !== ""
                    ? "image://blurhash/" + encodeURIComponent(tile.video.blurhash) : ""
        }
        Image {
            id: poster
            anchors.fill: parent
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            source: tile.video.poster
            sourceSize.width: tile.video.width
        }
        MediaSendingOverlay {
            anchors.fill: parent
            sending: tile.video.sending
        }
        Rectangle {
            objectName: "video_play_glyph"
            visible: !tile.video.sending
            anchors.centerIn: parent
            width: 48
            height: 48
            radius: width / 2
            color: Theme.mediaScrim
            AppIcon {
                anchors.centerIn: parent
                name: "play_arrow"
                color: Theme.onAccent
                size: Theme.iconMedium
            }
        }
        Rectangle {
            objectName: "video_length_pill"
            visible: tile.video.durationText !== ""
            x: Theme.spacingCompact
            y: Theme.spacingCompact
            width: length.implicitWidth + 2 * Theme.spacingCompact
            height: length.implicitHeight + 2 * Theme.spacingTiny
            radius: height / 2
            color: Theme.mediaScrim
            Text {
                id: length
                anchors.centerIn: parent
                font.pixelSize: Theme.textCaption
                color: Theme.onAccent
                textFormat: Text.PlainText
                text: tile.video.durationText
            }
        }
        BoundLoader {
            active: tile.video.caption === ""
            z: 1
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.spacingCompact
            sourceComponent: Rectangle {
                implicitWidth: overlayBadge.implicitWidth + 2 * Theme.spacingCompact
                implicitHeight: overlayBadge.implicitHeight + 2 * Theme.spacingTiny
                radius: height / 2
                color: Theme.mediaScrim
                MessageTimeBadge {
                    id: overlayBadge
                    anchors.centerIn: parent
                    badgeData: tile.badgeData
                    color: Theme.onAccent
                    onFailedTapped: tile.failedTapped()
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: !tile.video.sending
            cursorShape: Qt.PointingHandCursor
            onClicked: if (tile.display) tile.display.openMedia(tile.eventId)
        }
    }
    Text {
        id: captionText
        objectName: "video_caption"
        visible: tile.video.caption !== ""
        anchors.top: picture.bottom
        width: picture.width
        padding: Theme.spacingRelaxed
        wrapMode: Text.Wrap
        font.pixelSize: Theme.textMessage
        color: tile.textColor
        textFormat: Text.PlainText
        text: tile.video.caption
    }
}
