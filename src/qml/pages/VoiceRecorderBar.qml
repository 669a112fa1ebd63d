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

    implicitHeight: Theme.controlSize

    Row {
        id: buttons
        anchors.fill: parent
        spacing: Theme.spacingSmall

        HeaderIconButton {
            objectName: "voice_cancel"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "delete_outline"
            tip: qsTrId("cancel")
            onClicked: bar.recorder.cancel()
        }
        HeaderIconButton {
            objectName: "voice_pause"
            anchors.verticalCenter: parent.verticalCenter
            iconName: bar.recorder && bar.recorder.paused ? "mic" : "pause"
            tip: bar.recorder && bar.recorder.paused ? qsTrId("voiceResume") : qsTrId("voicePause")
            onClicked: bar.recorder.togglePause()
        }
        Text {
            objectName: "voice_elapsed"
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: Theme.textBody
            color: Theme.textPrimary
            textFormat: Text.PlainText
            text: bar.recorder ? bar.recorder.elapsedText : ""
        }
        Row {
            id: graph
            anchors.verticalCenter: parent.verticalCenter
            height: Theme.controlSize
            width: Math.max(0, bar.width - 3 * Theme.controlSize - 80 - 4 * buttons.spacing)
            spacing: 1
            Repeater {
                model: bar.recorder ? bar.recorder.recentLevels : []
                delegate: Rectangle {
                    required property int modelData
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    width: 3
                    height: Math.max(2, modelData / 100 * graph.height)
                    radius: width / 2
                    color: Theme.accent
                }
            }
        }
        HeaderIconButton {
            objectName: "voice_send"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "send_rounded"
            tip: qsTrId("voiceSend")
            color: Theme.accent
            onClicked: bar.recorder.send()
        }
    }
}
