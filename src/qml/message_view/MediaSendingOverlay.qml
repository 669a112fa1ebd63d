import QtQuick
import ZaviVari

// Over a picture that is still being sent: dims it, turns the upload circle and, while the
// sender's copy is compressed, says so under it. It takes no taps.
Rectangle {
    id: overlay

    property bool sending: false
    property bool compressing: false

    visible: sending
    color: Theme.sendingScrim

    Rectangle {
        id: progressCircle
        objectName: "file_upload_progress"
        anchors.centerIn: parent
        width: 40
        height: 40
        radius: width / 2
        color: Theme.progressDisc
        RotationAnimator on rotation {
            running: overlay.sending
            from: 0
            to: 360
            duration: Theme.durationSpin
            loops: Animation.Infinite
        }
        Rectangle { width: 6; height: 6; radius: height / 2; x: 17; y: 7; color: Theme.progressMark }
    }
    Rectangle {
        objectName: "file_compressing"
        visible: overlay.compressing
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: progressCircle.bottom
        anchors.topMargin: Theme.spacingCompact
        width: compressingLabel.implicitWidth + 2 * Theme.spacingSmall
        height: compressingLabel.implicitHeight + 2 * Theme.spacingTiny
        radius: height / 2
        color: Theme.progressDisc
        Text {
            id: compressingLabel
            anchors.centerIn: parent
            text: qsTrId("mediaCompressing")
            textFormat: Text.PlainText
            font.pixelSize: Theme.textSmall
            color: Theme.textPrimary
        }
    }
}
