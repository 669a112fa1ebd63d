pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// Who sent a message, when, and whether it went out.
AppSheet {
    id: sheet
    objectName: "message_info_page"

    required property ChatPageController controller
    property var avatarHelper: null
    property var info: ({})

    function show(eventId) {
        info = controller.messageInfo(eventId)
        open()
    }

    contentHeightWanted: content.implicitHeight + 2 * Theme.dialogPadding

    component InfoRow: ColumnLayout {
        id: infoRow
        required property string title
        required property string value
        property string key: ""
        Layout.fillWidth: true
        spacing: Theme.spacingTiny
        Label {
            textFormat: Text.PlainText
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            text: infoRow.title
        }
        Label {
            objectName: infoRow.key
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: infoRow.value
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: Theme.dialogPadding
        spacing: Theme.spacingMedium

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                font.pixelSize: Theme.textHeadline
                font.weight: Font.DemiBold
                color: Theme.textPrimary
                text: qsTrId("chatMessageInfo")
            }
            ToolButton {
                id: closeButton
                objectName: "message_info_close"
                contentItem: AppIcon {
                    name: "close"
                    color: closeButton.palette.buttonText
                }
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("close")
                onClicked: sheet.close()
            }
        }
        RowLayout {
            spacing: Theme.spacingMedium
            BoundLoader {
                active: sheet.avatarHelper !== null
                sourceComponent: Avatar {
                    helper: sheet.avatarHelper
                    name: sheet.info.senderName || ""
                    uri: sheet.info.senderAvatarUrl || ""
                    size: Theme.controlSize
                }
            }
            InfoRow {
                key: "message_info_sender"
                title: qsTrId("messageInfoSender")
                value: sheet.info.senderName || ""
            }
        }
        InfoRow {
            key: "message_info_time"
            title: qsTrId("messageInfoTime") + ":"
            value: sheet.info.time || ""
        }
        InfoRow {
            key: "message_info_status"
            title: qsTrId("messageInfoStatus") + ":"
            value: sheet.info.status || ""
        }
    }
}
