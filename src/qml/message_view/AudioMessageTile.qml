pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// An audio or voice message in its bubble: the play button, the waveform with the seek slider
// over it, the time and the speed. Only the message whose audio the app's one player holds
// shows live playback; the others show their idle face. A caption follows below the row, its
// addresses links of the message.
Item {
    id: tile
    objectName: "audio_tile_" + eventId

    property MessageDisplay display: null
    property string eventId: ""
    property messageAudioTile audio
    property color textColor: Theme.textPrimary
    property color linkColor: Theme.accent
    property real availableWidth: 380
    // One's own message: its seek thumb takes the own bubble's colour, others' the accent.
    property bool own: false

    signal saveRequested()

    readonly property AudioPlayback playback: display ? display.audioPlayback : null
    readonly property bool current: playback !== null && playback.playingEventId === eventId
    readonly property MediaPlayer player: current ? playback.player : null
    readonly property bool downloading: current && playback.downloading
    readonly property real maximum: player && player.duration > 0 ? player.duration : 1
    readonly property real position: player ? Math.min(player.position, maximum) : 0
    readonly property bool showsPause: player !== null && player.playing && !player.atEnd

    implicitWidth: Math.min(380, availableWidth)
    implicitHeight: row.height + 2 * Theme.spacingCompact
                    + (caption.visible ? caption.implicitHeight : 0)

    Component.onCompleted: if (playback) playback.tileShown(eventId)
    Component.onDestruction: if (playback) playback.tileHidden(eventId)

    Row {
        id: row
        x: Theme.spacingCompact
        y: Theme.spacingCompact
        width: tile.width - 2 * Theme.spacingCompact
        spacing: Theme.spacingXSmall

        Item {
            id: button
            objectName: "audio_play_button"
            width: Theme.audioButtonSize
            height: Theme.audioButtonSize
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.Button
            Accessible.name: tile.showsPause ? qsTrId("viewerPause") : qsTrId("viewerPlay")

            ProgressBox {
                objectName: "audio_progress"
                anchors.centerIn: parent
                visible: tile.audio.sending || tile.downloading
                running: visible
                // The download's share once the message's size tells it.
                progress: tile.downloading && !tile.audio.sending ? tile.playback.progress : -1
            }
            Rectangle {
                objectName: "audio_play_circle"
                anchors.fill: parent
                visible: !tile.audio.sending && !tile.downloading
                radius: width / 2
                color: Qt.rgba(tile.textColor.r, tile.textColor.g, tile.textColor.b, 64 / 255)
                AppIcon {
                    anchors.centerIn: parent
                    name: tile.showsPause ? "pause" : "play_arrow"
                    color: tile.textColor
                    size: Theme.iconStandard
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: !tile.audio.sending
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                cursorShape: Qt.PointingHandCursor
                onClicked: (mouse) => {
                    if (mouse.button === Qt.RightButton)
                        tile.saveRequested()
                    else if (tile.display)
                        tile.display.toggleAudio(tile.eventId)
                }
                onPressAndHold: tile.saveRequested()
            }
        }

        Item {
            id: track
            width: Math.max(40, row.width - button.width - timeText.width - speed.width
                                - 3 * row.spacing)
            height: Theme.audioStripHeight
            anchors.verticalCenter: parent.verticalCenter

            Row {
                anchors.fill: parent
                visible: tile.audio.waveform.length > 0
                Repeater {
                    model: tile.audio.waveform
                    delegate: Item {
                        id: bar
                        required property int index
                        required property int modelData
                        width: track.width / Math.max(1, tile.audio.waveform.length)
                        height: track.height
                        Rectangle {
                            objectName: "audio_bar_" + bar.index
                            anchors.centerIn: parent
                            width: Math.max(1, bar.width - 2)
                            height: Math.max(2, bar.modelData / tile.audio.waveformScale * bar.height)
                            radius: width / 2
                            // Played bars in the text colour, the rest half through.
                            color: bar.index < tile.position / tile.maximum * tile.audio.waveform.length
                                   ? tile.textColor
                                   : Qt.rgba(tile.textColor.r, tile.textColor.g, tile.textColor.b,
                                             128 / 255)
                        }
                    }
                }
            }
            Slider {
                id: seek
                objectName: "audio_seek"
                anchors.fill: parent
                enabled: !tile.audio.sending
                from: 0
                to: tile.maximum
                value: tile.position
                // The thumb runs along the strip itself.
                padding: 0
                handle: Rectangle {
                    x: seek.leftPadding + seek.visualPosition * (seek.availableWidth - width)
                    y: seek.topPadding + (seek.availableHeight - height) / 2
                    implicitWidth: Theme.audioThumbSize
                    implicitHeight: Theme.audioThumbSize
                    radius: width / 2
                    color: tile.own ? Theme.ownBubbleMeta : Theme.accent
                    opacity: seek.enabled ? 1 : 0.5
                }
                background: Rectangle {
                    x: seek.leftPadding
                    y: seek.topPadding + seek.availableHeight / 2 - height / 2
                    width: seek.availableWidth
                    height: 2
                    visible: tile.audio.waveform.length === 0
                    color: Theme.tint(tile.textColor, Theme.TintMedium)
                    Rectangle {
                        width: seek.visualPosition * parent.width
                        height: parent.height
                        color: tile.textColor
                    }
                }
                onMoved: {
                    if (!tile.player && tile.display)
                        tile.display.toggleAudio(tile.eventId)
                    else if (tile.player)
                        tile.player.seekTo(Math.round(value))
                }
            }
        }

        Text {
            id: timeText
            objectName: "audio_time"
            width: 36
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: Theme.textCaption
            color: tile.textColor
            textFormat: Text.PlainText
            text: tile.player ? MediaTexts.minSec(tile.player.position) : tile.audio.durationText
        }

        Item {
            id: speed
            width: 32
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            AppIcon {
                anchors.centerIn: parent
                opacity: tile.player ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: Theme.durationStandard } }
                name: "mic_none"
                color: tile.textColor
                size: Theme.iconSmall
            }
            Text {
                objectName: "audio_speed"
                anchors.centerIn: parent
                opacity: tile.player ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: Theme.durationStandard } }
                font.pixelSize: Theme.textTiny
                color: tile.textColor
                textFormat: Text.PlainText
                text: tile.player ? MediaTexts.speed(tile.player.speed) : ""
            }
            MouseArea {
                anchors.fill: parent
                enabled: tile.player !== null
                cursorShape: Qt.PointingHandCursor
                onClicked: tile.playback.cycleSpeed()
            }
        }
    }

    // Selectable, its addresses links of the message.
    SelectableCaption {
        id: caption
        objectName: "audio_caption"
        visible: tile.audio.caption !== ""
        anchors.top: row.bottom
        anchors.topMargin: Theme.spacingCompact
        width: tile.width
        display: tile.display
        eventId: tile.eventId
        richText: tile.audio.caption !== "" ? tile.audio.captionText : ""
        textColor: tile.textColor
    }
}
