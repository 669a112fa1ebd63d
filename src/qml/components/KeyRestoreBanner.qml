import QtQuick
import QtQuick.Controls

// "Loading old messages…" while the account's old message keys are being restored.
Row {
    id: banner

    required property var strings
    // A KeyRestoreBannerState.
    required property var restoreState

    visible: restoreState !== null && restoreState.visible
    spacing: 8

    BusyIndicator {
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        running: banner.visible
    }
    Label {
        anchors.verticalCenter: parent.verticalCenter
        text: banner.strings.loadingOldMessages
    }
}
