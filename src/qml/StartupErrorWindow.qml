import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The start-failure screen: what went wrong, a retry and the error details to copy.
ApplicationWindow {
    id: window

    required property StartupErrorApp controller
    // The widest the texts and buttons grow.
    readonly property int contentMaxWidth: 420

    width: 640
    height: 480
    visible: true

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(window.contentMaxWidth, parent.width)
            x: (parent.width - width) / 2
            spacing: 0

            Item { Layout.preferredHeight: Theme.spacingXLarge }

            AppIcon {
                objectName: "startup_error_icon"
                Layout.alignment: Qt.AlignHCenter
                size: Theme.iconHuge
                color: window.palette.windowText
                name: window.controller.icon
            }
            Item { Layout.preferredHeight: Theme.spacingLarge }
            Label {
                objectName: "startup_error_title"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingXLarge
                Layout.rightMargin: Theme.spacingXLarge
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.bold: true
                font.pixelSize: Theme.textLarge
                text: window.controller.title
            }
            Item { Layout.preferredHeight: Theme.spacingSmall }
            Label {
                objectName: "startup_error_advice"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingXLarge
                Layout.rightMargin: Theme.spacingXLarge
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: window.controller.advice
            }
            Item { Layout.preferredHeight: Theme.spacingXLarge }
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
            Item { Layout.preferredHeight: Theme.spacingSmall }
            Button {
                objectName: "startup_copy_error_details_button"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                text: window.controller.copyErrorDetailsLabel
                onClicked: window.controller.copyErrorDetails()
            }
            Item { Layout.preferredHeight: Theme.spacingXLarge }
        }
    }

    ToolTip {
        id: messageBar
        objectName: "startup_message_bar"
        x: (window.width - width) / 2
        y: window.height - height - Theme.spacingXLarge
    }

    Connections {
        target: window.controller
        function onMessageShown(text: string, durationMs: int) {
            messageBar.show(text, durationMs)
        }
    }
}
