pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// One video of the media viewer: its still until the player runs, the picture, the loading
// badge, the controls bar and the notes of a failure.
Item {
    id: page
    objectName: "viewer_video_" + eventId

    property MessageDisplay display: null
    property string eventId: ""
    property mediaViewerPage page
    property bool current: false
    property bool fullWindow: false
    // The height of the viewer's bar along the bottom (none in full-window mode): the notes
    // of a failure sit above it.
    property real bottomInset: 0
    // The viewer's flight between the chat and here; while this video flies only its picture
    // shows, laid out here and drawn where the flight has it.
    property HeroFlight flight: null
    readonly property bool flying: flight !== null && flight.eventId === eventId
    readonly property ViewerVideoController controller: video
    readonly property MediaPlayer player: video.player
    readonly property Item heroItem: picture

    signal fullWindowToggled()
    signal saveRequested()

    ViewerVideoController {
        id: video
        display: page.display
        eventId: page.eventId
        current: page.current
    }
    Component.onCompleted: video.load()

    readonly property real topInset: fullWindow ? 0 : 52
    readonly property size pictureSize: video.pictureSize(page.page.width, page.page.height,
                                                          player ? player.videoSize : Qt.size(0, 0))
    // Read again when the failure changes: an unplayable video is never enlarged.
    readonly property real scale: video.failure >= 0
                                  ? video.pictureScale(pictureSize,
                                                       Qt.size(width, height - topInset))
                                  : 1

    // Moving the mouse over the page brings the controls back; while playing with the controls
    // hidden the cursor hides too.
    HoverHandler {
        cursorShape: page.player && page.player.playing && !video.controlsVisible
                     ? Qt.BlankCursor : Qt.ArrowCursor
        onPointChanged: if (hovered) video.pointerMoved(point.position)
    }

    Item {
        id: picture
        objectName: "video_picture"
        width: page.pictureSize.width * page.scale
        height: page.pictureSize.height * page.scale
        x: (page.width - width) / 2
        y: page.topInset + (page.height - page.topInset - height) / 2
        transform: [
            Scale {
                origin.x: picture.width / 2
                origin.y: picture.height / 2
                xScale: page.flying ? page.flight.xScale : 1
                yScale: page.flying ? page.flight.yScale : 1
            },
            Translate {
                x: page.flying ? page.flight.dx : 0
                y: page.flying ? page.flight.dy : 0
            }
        ]

        Image {
            anchors.fill: parent
            visible: !page.player
            asynchronous: true
            sourceSize.width: 64
            source: page.page.blurhash !== ""
                    ? "image://blurhash/" + encodeURIComponent(page.page.blurhash) : ""
        }
        Image {
            id: thumbnail
            anchors.fill: parent
            visible: !page.player
            asynchronous: true
            fillMode: Image.PreserveAspectFit
            source: page.page.source
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: AnimatedViews.duration(Theme.durationShort) }
            }
        }
        VideoSurface {
            anchors.fill: parent
            visible: page.player !== null
            player: page.player
        }
        TapHandler {
            onTapped: (eventPoint) => video.tapPicture(
                          eventPoint.device.type === PointerDevice.TouchScreen)
        }
    }

    // Loading…
    Rectangle {
        objectName: "video_loading"
        visible: video.loadingBadge && !page.flying
        anchors.centerIn: picture
        width: 56
        height: 56
        radius: width / 2
        color: Theme.viewerControl
        ProgressBox {
            anchors.centerIn: parent
            running: parent.visible
            color: Theme.onAccent
            // The download's share while the file comes, when the message gives its size.
            progress: page.player ? -1 : video.progress
        }
        Accessible.role: Accessible.ProgressBar
        Accessible.name: qsTrId("viewerLoading")
    }

    // The controls bar. A click leaves the keys with the viewer.
    Rectangle {
        id: bar
        objectName: "video_controls"
        visible: page.player !== null && !page.flying
        opacity: video.controlsVisible ? 1 : 0
        enabled: video.controlsVisible
        Behavior on opacity { NumberAnimation { duration: AnimatedViews.duration(Theme.durationShort) } }
        width: Math.min(440, page.width - 24)
        height: column.implicitHeight + 2 * Theme.spacingSmall
        x: (page.width - width) / 2
        y: Math.min(picture.y + picture.height - height - 12, page.height - height - 8)
        radius: Theme.radiusMedium
        color: Theme.viewerControl

        HoverHandler {
            onHoveredChanged: video.setPointerOverControls(hovered)
        }

        Column {
            id: column
            x: Theme.spacingSmall
            y: Theme.spacingSmall
            width: bar.width - 2 * Theme.spacingSmall
            Row {
                id: seekRow
                // Each time text takes at most 30 % of the row, less 12.
                readonly property real timeWidth: Math.max(0, width * 0.3 - 12)
                width: parent.width
                spacing: Theme.spacingSmall
                Text {
                    id: elapsed
                    objectName: "video_elapsed"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, seekRow.timeWidth)
                    elide: Text.ElideRight
                    color: Theme.onAccent
                    font.pixelSize: Theme.textCaption
                    textFormat: Text.PlainText
                    text: page.player ? MediaTexts.mediaDuration(page.player.position) : ""
                }
                Slider {
                    id: seek
                    objectName: "video_seek"
                    focusPolicy: Qt.NoFocus
                    width: parent.width - elapsed.width - total.width - 2 * parent.spacing
                    from: 0
                    to: page.player ? Math.max(1, page.player.duration) : 1
                    value: page.player && !pressed ? page.player.position : value
                    Accessible.name: qsTrId("viewerPosition")
                    Accessible.description: MediaTexts.mediaDuration(value)
                    ToolTip.visible: pressed
                    ToolTip.text: MediaTexts.mediaDuration(Math.round(value))
                    onPressedChanged: {
                        video.setDragging(pressed)
                        if (!pressed)
                            video.seekTo(Math.round(value))
                    }
                }
                Text {
                    id: total
                    objectName: "video_total"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, seekRow.timeWidth)
                    elide: Text.ElideRight
                    color: Theme.onAccent
                    font.pixelSize: Theme.textCaption
                    textFormat: Text.PlainText
                    text: page.player && page.player.duration >= 0
                          ? MediaTexts.mediaDuration(page.player.duration) : ""
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Theme.spacingSmall
                HeaderIconButton {
                    objectName: "video_mute"
                    focusPolicy: Qt.NoFocus
                    iconName: video.muted || video.volume === 0 ? "volume_off"
                              : video.volume >= 0.5 ? "volume_up" : "volume_down"
                    tip: video.muted ? qsTrId("viewerUnmute") : qsTrId("viewerMute")
                    color: Theme.onAccent
                    onClicked: video.toggleMute()
                }
                Slider {
                    objectName: "video_volume"
                    focusPolicy: Qt.NoFocus
                    visible: (bar.width - 52) / 2 >= 100
                    width: 96
                    from: 0
                    to: 1
                    value: video.muted ? 0 : video.volume
                    Accessible.name: qsTrId("viewerVolume")
                    Accessible.description: Math.round(value * 100) + "%"
                    ToolTip.visible: pressed
                    ToolTip.text: Math.round(value * 100) + "%"
                    onMoved: video.setVolume(value)
                    onPressedChanged: video.setDragging(pressed)
                }
                HeaderIconButton {
                    objectName: "video_play_pause"
                    focusPolicy: Qt.NoFocus
                    iconName: page.player && page.player.playing ? "pause" : "play_arrow"
                    implicitWidth: 52
                    implicitHeight: 52
                    iconSize: 38
                    tip: page.player && page.player.playing ? qsTrId("viewerPause") : qsTrId("viewerPlay")
                    color: Theme.onAccent
                    onClicked: video.togglePlay()
                }
                HeaderIconButton {
                    objectName: "video_full_window"
                    focusPolicy: Qt.NoFocus
                    iconName: page.fullWindow ? "fullscreen_exit" : "fullscreen"
                    tip: page.fullWindow ? qsTrId("viewerLeaveFullWindow") : qsTrId("viewerFillWindow")
                    color: Theme.onAccent
                    onClicked: page.fullWindowToggled()
                }
                ToolButton {
                    objectName: "video_speed"
                    focusPolicy: Qt.NoFocus
                    ToolTip.visible: hovered
                    ToolTip.text: qsTrId("viewerSpeed")
                    contentItem: Text {
                        color: Theme.onAccent
                        font.pixelSize: Theme.textSmall
                        textFormat: Text.PlainText
                        text: video.speed.toFixed(1) + "x"
                    }
                    onClicked: video.cycleSpeed()
                }
            }
        }
    }

    // A failure and what can still be done.
    Rectangle {
        objectName: video.failure === ViewerVideoController.LoadFailure ? "video_load_failed_note"
                                                                        : "video_unplayable_note"
        visible: video.failure !== ViewerVideoController.NoFailure && !page.flying
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: page.bottomInset + Theme.spacingXLarge
        width: note.implicitWidth + 2 * Theme.spacingMedium
        height: note.implicitHeight + 2 * Theme.spacingMedium
        radius: Theme.radiusMedium
        color: Theme.viewerControl
        Column {
            id: note
            anchors.centerIn: parent
            spacing: Theme.spacingSmall
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                color: Theme.onAccent
                font.pixelSize: Theme.textBody
                textFormat: Text.PlainText
                text: video.failure === ViewerVideoController.LoadFailure
                      ? qsTrId("viewerVideoLoadFailed") : qsTrId("viewerVideoUnplayable")
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Theme.spacingSmall
                Button {
                    visible: video.failure === ViewerVideoController.LoadFailure
                    text: qsTrId("tryAgain")
                    focusPolicy: Qt.NoFocus
                    onClicked: video.load()
                }
                Button {
                    text: qsTrId("viewerSaveFile")
                    focusPolicy: Qt.NoFocus
                    onClicked: page.saveRequested()
                }
            }
        }
    }
}
