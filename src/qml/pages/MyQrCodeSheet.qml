pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The own profile link as a QR code, with "Share link" and "Copy link"; a dialog in the wide
// layout, a bottom sheet otherwise.
AppSheet {
    id: sheet
    objectName: "my_qr_code_sheet"

    required property ChatApp app
    property MyQrCodeController controller: null
    readonly property int dialogWidth: 400

    placement: app.sheetPlacement(windowWidth, windowHeight)
    width: dialog ? Math.min(dialogWidth, placement.width, windowWidth)
                  : Math.min(placement.width, windowWidth)
    contentHeightWanted: body.implicitHeight + 2 * Theme.dialogPadding

    onAboutToShow: controller = app.createMyQrCodeSheet(sheet)
    onClosed: controller = null

    Connections {
        target: sheet.controller
        function onMessageShown(text: string, durationMs: int) { sheet.app.showAppMessage(text) }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: Theme.dialogPadding
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: body
            width: parent.width
            spacing: Theme.spacingMedium

            SheetHeader {
                Layout.fillWidth: true
                edgeMargin: 0
                title: qsTrId("myQrCode")
                trailing: [
                    HeaderIconButton {
                        objectName: "my_qr_close"
                        iconName: "close"
                        iconSize: Theme.iconMedium
                        tip: qsTrId("close")
                        onClicked: sheet.close()
                    }
                ]
            }

            MyQrCard {
                Layout.fillWidth: true
                avatarHelper: sheet.app.avatar
                qrSide: sheet.controller ? sheet.controller.qrSideFor(width) : 0
                displayName: sheet.controller ? sheet.controller.displayName : ""
                username: sheet.controller ? sheet.controller.username : ""
                avatarUrl: sheet.controller ? sheet.controller.avatarUrl : ""
                qrImageUrl: sheet.controller ? sheet.controller.qrImageUrl : ""
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: Theme.textPrimary
                text: qsTrId("myQrHelp")
            }
            TextEdit {
                objectName: "my_qr_link"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: TextEdit.WrapAnywhere
                color: Theme.textSecondary
                text: sheet.controller ? sheet.controller.link : ""
            }
            Button {
                objectName: "my_qr_share"
                Layout.fillWidth: true
                highlighted: true
                text: qsTrId("myQrShareLink")
                onClicked: sheet.controller.shareLink()
            }
            Button {
                objectName: "my_qr_copy"
                Layout.fillWidth: true
                text: sheet.controller && sheet.controller.copied ? qsTrId("myQrLinkCopied")
                                                                  : qsTrId("myQrCopyLink")
                onClicked: sheet.controller.copyLink()
            }
        }
    }
}
