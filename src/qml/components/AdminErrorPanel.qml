import QtQuick
import QtQuick.Controls
import ZaviVari

// The error of an administration load with "Try again".
Column {
    id: panel

    property string text: qsTrId("signInCannotConnect")

    signal retry

    spacing: Theme.spacingSmall
    padding: Theme.spacingMedium

    Label {
        width: panel.width - 2 * panel.padding
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Theme.textSecondary
        text: panel.text
    }
    Button {
        objectName: "admin_error_retry"
        anchors.horizontalCenter: parent.horizontalCenter
        flat: true
        text: qsTrId("tryAgain")
        onClicked: panel.retry()
    }
}
