import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// Where the people list is empty or failed: what was searched, or the error and "Try again".
ColumnLayout {
    id: status
    objectName: "people_picker_status"

    required property ContactPicker picker

    visible: picker.statusText !== ""
    spacing: Theme.spacingMedium

    AppIcon {
        Layout.alignment: Qt.AlignHCenter
        name: status.picker.errorText !== "" ? "error_outline" : "person_search"
        size: Theme.iconLarge
        color: Theme.textSecondary
    }
    Label {
        objectName: "people_picker_status_text"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Theme.textSecondary
        text: status.picker.statusText
    }
    RetryButton {
        objectName: "people_picker_retry"
        visible: status.picker.errorText !== ""
        Layout.alignment: Qt.AlignHCenter
        onClicked: status.picker.retry()
    }
}
