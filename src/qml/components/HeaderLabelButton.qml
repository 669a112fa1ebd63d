import QtQuick
import QtQuick.Controls
import ZaviVari

// A button of a page or sheet header bar that says what it does: its icon, then its label
// (text). The header draws it on the rounded backing of its trailing views.
ToolButton {
    id: button

    property string iconName: ""
    property int iconSize: Theme.iconSmall
    property color color: Theme.textPrimary
    readonly property real fadedOpacity: 0.4

    Accessible.name: text

    contentItem: Row {
        spacing: Theme.spacingXSmall
        opacity: button.enabled ? 1 : button.fadedOpacity
        AppIcon {
            objectName: "header_label_button_icon"
            anchors.verticalCenter: parent.verticalCenter
            name: button.iconName
            size: button.iconSize
            color: button.color
        }
        Label {
            objectName: "header_label_button_label"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            color: button.color
            text: button.text
        }
    }
}
