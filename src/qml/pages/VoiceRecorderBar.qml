pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// In place of the composer while a voice message is recorded: cancel, pause or resume, the
// running time, the live levels and send.
// An Item around the row: the levels take what the row's width leaves, so the row's own
// implicit width must not reach the layout that sizes the bar.
Item {
    id: bar
    objectName: "voice_recorder_bar"

    property VoiceRecorder recorder: null

    implicitHeight: Theme.voiceBarHeight
    onRecorderChanged: if (recorder) recorder.graphWidth = graph.width

    Row {
        id: buttons
        anchors.fill: parent
        leftPadding: Theme.spacingSmall
        rightPadding: Theme.spacingXSmall

        HeaderIconButton {
            objectName: "voice_cancel"
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.voicePauseButtonSize
            height: Theme.voicePauseButtonSize
            iconName: "delete_outline"
            tip: qsTrId("cancel")
            onClicked: bar.recorder.cancel()
        }
        HeaderIconButton {
            objectName: "voice_pause"
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.voicePauseButtonSize
            height: Theme.voicePauseButtonSize
            iconName: bar.recorder && bar.recorder.paused ? "play_arrow" : "pause"
            tip: bar.recorder && bar.recorder.paused ? qsTrId("voiceResume") : qsTrId("voicePause")
            onClicked: bar.recorder.togglePause()
        }
        Text {
            id: elapsed
            objectName: "voice_elapsed"
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: Theme.textBody
            color: Theme.textPrimary
            textFormat: Text.PlainText
            text: bar.recorder ? bar.recorder.elapsedText : ""
        }
        // The newest levels that fit, oldest on the left, against the right end.
        Item {
            id: graph
            objectName: "voice_levels"
            anchors.verticalCenter: parent.verticalCenter
            height: Theme.voiceLevelHeight
            width: Math.max(0, bar.width - buttons.leftPadding - buttons.rightPadding
                            - 2 * Theme.voicePauseButtonSize - elapsed.width - send.width)
            onWidthChanged: if (bar.recorder) bar.recorder.graphWidth = width
            Component.onCompleted: if (bar.recorder) bar.recorder.graphWidth = width

            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: Theme.voiceLevelGap
                spacing: Theme.voiceLevelGap
                Repeater {
                    model: bar.recorder ? bar.recorder.recentLevels : []
                    delegate: Rectangle {
                        required property real modelData
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        width: Theme.voiceLevelWidth
                        height: modelData / 100 * Theme.voiceLevelHeight
                        radius: width / 2
                        color: Theme.accent
                    }
                }
            }
        }
        // Keyed as the composer's send button, whose row this bar replaces while it shows.
        HeaderIconButton {
            id: send
            objectName: "send_button"
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.controlSize
            height: Theme.controlSize
            iconName: "send_rounded"
            tip: qsTrId("voiceSend")
            color: Theme.accent
            onClicked: bar.recorder.send()
        }
    }
}
