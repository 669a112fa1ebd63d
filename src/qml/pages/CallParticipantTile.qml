pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtMultimedia
import ZaviVari

// One participant tile of the call page: the video (a test card of the loopback engine) or the
// member's avatar, the name chip, the hand badge and the audio note.
Rectangle {
    id: tile

    required property callPageTile modelData
    required property CallPageController controller
    property AvatarHelper avatarHelper: null

    signal participantRequested(string userId)

    readonly property int avatarSize: 64
    readonly property int cornerRadius: 18
    readonly property int speakingBorder: 5
    readonly property int audioNoteRightMargin: 40
    readonly property int borderAnimationMs: 240

    objectName: "call_tile_" + modelData.key
    x: modelData.x
    y: modelData.y
    width: modelData.width
    height: modelData.height
    radius: cornerRadius
    clip: true
    color: Theme.backgroundAlt
    border.width: modelData.speaking ? speakingBorder : 1
    border.color: modelData.speaking ? Theme.accent : Theme.outline
    Behavior on border.width { NumberAnimation { duration: tile.borderAnimationMs } }

    VideoOutput {
        id: video
        objectName: "call_tile_video"
        anchors.fill: parent
        visible: tile.modelData.videoShown
        fillMode: tile.modelData.contain ? VideoOutput.PreserveAspectFit
                                         : VideoOutput.PreserveAspectCrop
    }
    Component.onCompleted: {
        if (tile.modelData.videoSource !== "")
            tile.controller.attachVideo(tile.modelData.identity, tile.modelData.videoSource,
                                        video.videoSink)
    }

    Avatar {
        objectName: "call_tile_avatar"
        anchors.centerIn: parent
        visible: !tile.modelData.videoShown
        helper: tile.avatarHelper
        name: tile.modelData.displayName
        uri: tile.modelData.avatarUrl
        size: tile.avatarSize
    }

    // A tap that is no action here (the small window's tile has no focus) goes on to what lies
    // under the tile.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        propagateComposedEvents: true
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                if (tile.modelData.moderatable)
                    tile.participantRequested(tile.modelData.userId)
                else
                    mouse.accepted = false
            } else if (tile.modelData.focusable) {
                tile.controller.toggleFocus(tile.modelData.key)
            } else {
                mouse.accepted = false
            }
        }
        onPressAndHold: {
            if (tile.modelData.moderatable)
                tile.participantRequested(tile.modelData.userId)
        }
    }

    Label {
        objectName: "call_tile_audio_unavailable"
        visible: tile.modelData.audioUnavailable
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: Theme.spacingSmall
        anchors.leftMargin: Theme.spacingSmall
        anchors.rightMargin: tile.audioNoteRightMargin
        text: qsTrId("callPageCannotConnectAudio")
        textFormat: Text.PlainText
        font.pixelSize: Theme.textSmall
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        color: Theme.textPrimary
    }

    Rectangle {
        objectName: "call_tile_hand"
        visible: tile.modelData.handRaised
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.spacingSmall
        width: Theme.controlSize
        height: Theme.controlSize
        radius: width / 2
        color: Theme.accent
        AppIcon {
            anchors.centerIn: parent
            name: "front_hand"
            color: Theme.onAccent
        }
    }

    Rectangle {
        objectName: "call_tile_name_chip"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacingSmall
        width: Math.min(chipRow.implicitWidth + 2 * Theme.spacingSmall,
                        parent.width - 2 * Theme.spacingSmall)
        height: chipRow.implicitHeight + Theme.spacingTiny * 2
        radius: Theme.radiusMedium
        color: Theme.mediaScrim
        Row {
            id: chipRow
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacingSmall
            spacing: Theme.spacingTiny
            AppIcon {
                objectName: "call_tile_microphone"
                visible: tile.modelData.hasAudio
                name: tile.modelData.audioMuted ? "mic_off" : "mic"
                size: Theme.iconSmall
                color: Theme.onAccent
            }
            AppIcon {
                objectName: "call_tile_screen_share"
                visible: tile.modelData.screenShare
                name: "screen_share"
                size: Theme.iconSmall
                color: Theme.onAccent
            }
            Label {
                objectName: "call_tile_name"
                width: Math.min(implicitWidth, tile.width - 4 * Theme.spacingSmall
                                - 3 * Theme.iconSmall)
                text: tile.modelData.displayName
                textFormat: Text.PlainText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: Theme.onAccent
            }
            AppIcon {
                objectName: "call_tile_no_connection"
                visible: !tile.modelData.connected
                name: "signal_wifi_off"
                size: Theme.iconSmall
                color: Theme.onAccent
            }
        }
    }
}
