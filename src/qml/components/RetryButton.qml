import QtQuick
import QtQuick.Controls
import ZaviVari

// "Try again" with the refresh icon beside it, under a load that failed.
Button {
    id: button

    text: qsTrId("tryAgain")
    Accessible.name: text

    contentItem: Row {
        spacing: Theme.spacingXSmall
        AppIcon {
            objectName: "retry_button_icon"
            anchors.verticalCenter: parent.verticalCenter
            name: "refresh"
            size: Theme.iconSmall
            color: button.palette.buttonText
        }
        Label {
            objectName: "retry_button_label"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            font: button.font
            color: button.palette.buttonText
            text: button.text
        }
    }
}
