pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// A video message: its thumbnail (or placeholder) with the play glyph and its length; a tap
// opens the full-window viewer. While at least half of it is on screen it plays muted in
// place when its turn comes (one video of the app at a time).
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

    // The view around lets its videos play.
    property bool playbackAllowed: true

    implicitWidth: video.width
    implicitHeight: picture.height + (captionText.visible ? captionText.implicitHeight : 0)

    Rectangle {
        id: picture
        objectName: "video_tile_picture"
        width: tile.video.width
        height: tile.video.height
        color: Theme.backgroundAlt
        border.width: tile.video.caption === "" ? 1 : 0
        border.color: Theme.outline
        clip: true
        Accessible.role: Accessible.Button
        Accessible.name: qsTrId("videoPlay")
        // The full-window viewer draws it while it shows it.
        opacity: hero.held ? 0 : 1

        HeroTag {
            id: hero
            anchors.fill: parent
            tag: tile.eventId
        }

        Image {
            anchors.fill: parent
            // Under the picture until it has faded in.
            visible: poster.opacity < 1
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
            // The loaded picture fades in over its placeholder.
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity {
                enabled: !AnimatedViews.animationsDisabled
                NumberAnimation {
                    duration: 150
                }
            }
        }
        InlineVisibility {
            id: screenWatch
            anchors.fill: parent
        }
        InlineVideoState {
            id: inlineVideo
            display: tile.display
            eventId: tile.eventId
            active: tile.playbackAllowed && !AnimatedViews.animationsDisabled
            inView: screenWatch.halfShown
        }
        VideoSurface {
            objectName: "video_inline_picture"
            anchors.fill: parent
            visible: inlineVideo.opened
            cover: true
            player: inlineVideo.opened ? inlineVideo.player : null
        }
        MediaSendingOverlay {
            anchors.fill: parent
            sending: tile.video.sending
        }
        Rectangle {
            objectName: "video_play_glyph"
            visible: !tile.video.sending && !inlineVideo.opened
            anchors.centerIn: parent
            width: 48
            height: 48
            radius: width / 2
            color: Theme.mediaScrim
            AppIcon {
                anchors.centerIn: parent
                name: inlineVideo.playbackAvailable ? "play_arrow" : "download"
                color: Theme.onAccent
                size: Theme.iconMedium
            }
        }
        Rectangle {
            objectName: "video_length_pill"
            visible: length.text !== ""
            x: Theme.spacingCompact
            y: Theme.spacingCompact
            width: lengthRow.implicitWidth + 2 * Theme.spacingCompact
            height: lengthRow.implicitHeight + 2 * Theme.spacingTiny
            radius: height / 2
            color: Theme.mediaScrim
            Row {
                id: lengthRow
                anchors.centerIn: parent
                spacing: Theme.spacingTiny
                // The muted mark of a video playing in place.
                AppIcon {
                    visible: inlineVideo.opened
                    anchors.verticalCenter: parent.verticalCenter
                    name: "volume_off"
                    color: Theme.onAccent
                    size: Theme.textCaption
                }
                Text {
                    id: length
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: Theme.textCaption
                    color: Theme.onAccent
                    textFormat: Text.PlainText
                    text: inlineVideo.opened ? inlineVideo.remainingText : tile.video.durationText
                }
            }
        }
        Rectangle {
            objectName: "video_inline_progress"
            visible: inlineVideo.opened
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: parent.width * inlineVideo.progress
            height: 2
            color: Theme.inlineVideoProgress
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
    // The caption carries the time badge at the end of its last line, its addresses links of
    // the message.
    FormattedMessageView {
        id: captionText
        objectName: "video_caption"
        visible: tile.video.caption !== ""
        anchors.top: picture.bottom
        width: picture.width
        maxWidth: picture.width
        display: tile.display
        eventId: tile.eventId
        richText: tile.video.captionText
        badgeShown: true
        badgeData: tile.badgeData
        badgeColor: tile.badgeColor
        linkColor: tile.linkColor
        onFailedTapped: tile.failedTapped()
    }
}
