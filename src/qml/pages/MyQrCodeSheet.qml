pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The own profile link as a QR code, with "Share link" and "Copy link".
AppDialog {
    id: sheet
    objectName: "my_qr_code_sheet"

    required property ChatApp app
    property MyQrCodeController controller: null
    readonly property int sheetWidth: 400

    width: parent ? Math.min(sheetWidth, parent.width - 2 * Theme.spacingXLarge) : sheetWidth
    title: qsTrId("myQrCode")

    onAboutToShow: controller = app.createMyQrCodeSheet(sheet)
    onClosed: controller = null

    Connections {
        target: sheet.controller
        function onMessageShown(text: string, durationMs: int) { sheet.app.showAppMessage(text) }
    }

    contentItem: ColumnLayout {
        spacing: Theme.spacingMedium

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
        Button {
            Layout.alignment: Qt.AlignRight
            flat: true
            text: qsTrId("close")
            onClicked: sheet.close()
        }
    }
}
