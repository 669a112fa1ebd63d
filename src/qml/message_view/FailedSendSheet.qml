pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// What to do with a message whose sending failed.
Rectangle {
    id: sheet

    signal resendChosen()
    signal deleteChosen()
    signal closed()

    implicitWidth: 280
    implicitHeight: column.implicitHeight + 2 * Theme.spacingSmall
    radius: Theme.radiusMedium
    color: Theme.surface
    border.width: 1
    border.color: Theme.divider

    Column {
        id: column
        x: Theme.spacingSmall
        y: Theme.spacingSmall
        width: parent.width - 2 * Theme.spacingSmall
        Repeater {
            // The choices (JavaScript records of the view).
            model: [
                { key: "resend", icon: "refresh", text: qsTrId("messageTryToSendAgain") },
                { key: "delete", icon: "delete", text: qsTrId("messageDelete") }
            ]
            delegate: Item {
                id: choice
                required property var modelData
                objectName: "failed_send_" + modelData.key
                width: column.width
                height: Theme.controlSize
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: Theme.spacingSmall
                    spacing: Theme.spacingMedium
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        size: Theme.iconMedium
                        color: Theme.textPrimary
                        name: choice.modelData.icon
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        font.pixelSize: Theme.textMessage
                        color: Theme.textPrimary
                        text: choice.modelData.text
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        sheet.closed()
                        if (parent.modelData.key === "resend")
                            sheet.resendChosen()
                        else
                            sheet.deleteChosen()
                    }
                }
            }
        }
    }
}
