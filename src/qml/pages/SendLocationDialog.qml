pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// "Share location": finds the device's position, shows it on a map the user may move, and
// sends the picked point into the chat. open() shows it for the controller it was given.
AppSheet {
    id: sheet
    objectName: "send_location_dialog"

    property SendLocationController sending
    property mapSessionRef noSession

    contentHeightWanted: body.implicitHeight + 2 * Theme.dialogPadding

    onOpened: if (sending) sending.acquirePosition()
    onClosed: if (sending) sending.close()

    property string errorText: ""
    readonly property int errorShownMs: 4000

    Connections {
        target: sheet.sending
        function onFinished() { sheet.close() }
        function onErrorReported(message: string) {
            sheet.errorText = message
            errorTimer.restart()
        }
    }
    Timer {
        id: errorTimer
        interval: sheet.errorShownMs
        onTriggered: sheet.errorText = ""
    }

    Column {
        id: body
        anchors.fill: parent
        anchors.margins: Theme.dialogPadding
        spacing: Theme.spacingMedium

        SheetHeader {
            width: parent.width
            edgeMargin: 0
            title: qsTrId("locationShare")
        }

        Row {
            visible: sheet.sending ? !sheet.sending.hasPosition : false
            spacing: Theme.spacingSmall
            BusyIndicator {
                visible: sheet.sending ? sheet.sending.looking : false
                running: visible
                width: Theme.iconStandard
                height: Theme.iconStandard
            }
            Text {
                objectName: "send_location_status"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                font.pixelSize: Theme.textBody
                color: Theme.textPrimary
                text: sheet.sending ? sheet.sending.statusText : ""
            }
        }

        MapTileView {
            objectName: "send_location_map"
            visible: sheet.sending ? sheet.sending.hasPosition : false
            width: Math.min(parent.width, Theme.mapCardWidth)
            height: visible ? Theme.mapPreviewHeight : 0
            // Asked for only once there is a position to show.
            session: visible ? sheet.sending.mapSession : sheet.noSession
            latitude: visible ? sheet.sending.latitude : 0
            longitude: visible ? sheet.sending.longitude : 0
            interactive: true
            followsCentre: true
            onCentreMoved: (latitude, longitude) => sheet.sending.movePicked(latitude, longitude)
            Column {
                anchors.centerIn: parent
                spacing: Theme.spacingXSmall
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "location_on"
                    size: Theme.mapPin
                    color: Theme.primary
                }
                Text {
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.textSmall
                    color: Theme.textSecondary
                    text: sheet.sending ? sheet.sending.coordinatesText : ""
                }
            }
        }

        Text {
            objectName: "send_location_error"
            visible: sheet.errorText !== ""
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Theme.textSmall
            color: Theme.error
            text: sheet.errorText
        }

        Row {
            anchors.right: parent.right
            spacing: Theme.spacingSmall
            Button {
                objectName: "send_location_cancel"
                flat: true
                text: qsTrId("cancel")
                onClicked: sheet.close()
            }
            Button {
                objectName: "send_location_send"
                visible: sheet.sending ? sheet.sending.hasPosition : false
                enabled: sheet.sending ? sheet.sending.canSend : false
                text: qsTrId("locationSendThis")
                onClicked: sheet.sending.send()
            }
        }
    }
}
