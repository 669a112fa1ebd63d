import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    id: window

    required property var controller

    width: 640
    height: 480
    visible: true

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(420, parent.width)
            x: (parent.width - width) / 2
            spacing: 0

            Item { Layout.preferredHeight: 24 }

            Label {
                objectName: "startup_error_icon"
                Layout.alignment: Qt.AlignHCenter
                font.pixelSize: 48
                text: window.controller.icon === "lock" ? "\uD83D\uDD12" : "\u26A0"
            }
            Item { Layout.preferredHeight: 16 }
            Label {
                objectName: "startup_error_title"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.bold: true
                font.pixelSize: 20
                text: window.controller.title
            }
            Item { Layout.preferredHeight: 8 }
            Label {
                objectName: "startup_error_advice"
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: window.controller.advice
            }
            Item { Layout.preferredHeight: 24 }
            Button {
                objectName: "startup_retry_button"
                Layout.alignment: Qt.AlignHCenter
                highlighted: true
                enabled: !window.controller.retrying
                text: window.controller.retrying ? "" : window.controller.tryAgainLabel
                onClicked: window.controller.retry()

                BusyIndicator {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    visible: window.controller.retrying
                    running: visible
                }
            }
            Item { Layout.preferredHeight: 8 }
            Button {
                objectName: "startup_copy_error_details_button"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                text: window.controller.copyErrorDetailsLabel
                onClicked: window.controller.copyErrorDetails()
            }
            Item { Layout.preferredHeight: 24 }
        }
    }

    ToolTip {
        id: messageBar
        objectName: "startup_message_bar"
        x: (window.width - width) / 2
        y: window.height - height - 24
    }

    Connections {
        target: window.controller
        function onMessageShown(text, durationMs) {
            messageBar.show(text, durationMs)
        }
    }
}
