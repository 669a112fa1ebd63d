pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// One cell of a chat's shared media grid: the thumbnail, filling the cell (or the kind's icon
// while it loads or without one) and, for a video, a pill with the play mark and its length.
// A tap opens the media viewer, or saves a video this computer cannot play.
Item {
    id: cell
    objectName: "shared_media_" + media.eventId

    property sharedMediaCell media
    readonly property int pillInset: 4

    signal viewRequested(string eventId)
    signal downloadRequested(string eventId)

    clip: true

    Rectangle {
        anchors.fill: parent
        color: Theme.backgroundAlt
    }
    AppIcon {
        anchors.centerIn: parent
        visible: thumbnail.status !== Image.Ready
        name: cell.media.icon !== "" ? cell.media.icon : "photo"
        color: Theme.textSecondary
        size: Theme.iconMedium
    }
    Image {
        id: thumbnail
        anchors.fill: parent
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: Math.max(1, cell.width)
        sourceSize.height: Math.max(1, cell.height)
        source: cell.media.source
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: AnimatedViews.duration(Theme.durationShort) }
        }
    }
    Rectangle {
        objectName: "chat_info_video_length"
        visible: cell.media.video
        x: cell.pillInset
        y: cell.pillInset
        width: Math.min(pillRow.implicitWidth + 9, cell.width - 2 * cell.pillInset)
        height: pillRow.implicitHeight + 2
        radius: height / 2
        color: Theme.mediaScrim
        clip: true
        Row {
            id: pillRow
            x: 3
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingTiny
            AppIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "play_arrow"
                color: Theme.onAccent
                size: 14
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Theme.onAccent
                text: cell.media.durationText
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: cell.media.opensViewer ? cell.viewRequested(cell.media.eventId)
                                          : cell.downloadRequested(cell.media.eventId)
    }
}
