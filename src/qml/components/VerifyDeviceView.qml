import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// "Verify this device": verify with another device by emoji, enter the recovery key, or
// start over; only the success once the device is verified.
ColumnLayout {
    id: view

    property VerifyDevicePageState model: null
    readonly property bool busy: view.model ? view.model.busy : true
    readonly property bool verified: view.model ? view.model.verified : false

    spacing: Theme.spacingMedium

    AppIcon {
        Layout.alignment: Qt.AlignHCenter
        visible: view.verified
        name: "verified_user"
        size: Theme.iconHuge
        color: Theme.positive
    }
    Label {
        objectName: "verify_device_verified"
        Layout.fillWidth: true
        visible: view.verified
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        font.pixelSize: Theme.textBody
        color: Theme.textPrimary
        text: qsTrId("verificationDeviceVerified")
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: !view.verified
        spacing: Theme.spacingMedium

        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Theme.textBody
            color: Theme.textPrimary
            text: qsTrId("verifyDeviceLocked")
        }
        Button {
            objectName: "verify_device_other"
            Layout.alignment: Qt.AlignHCenter
            visible: view.model !== null && view.model.verification === null
            enabled: !view.busy
            icon.name: "devices"
            text: qsTrId("verifyWithOtherDevice")
            onClicked: view.model.verifyWithOtherDevice()
        }
        VerificationView {
            Layout.fillWidth: true
            visible: view.model !== null && view.model.verification !== null
            model: view.model ? view.model.verification : null
        }
        Button {
            objectName: "verify_device_try_again"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            visible: view.model !== null && view.model.verification !== null
            enabled: !view.busy
            text: qsTrId("verificationTryAgain")
            onClicked: view.model.tryAgain()
        }
        // The company key escrow unlocking the old messages by itself.
        KeyRestoreBanner {
            Layout.alignment: Qt.AlignHCenter
            model: view.model ? view.model.keyRestore : null
        }
        Label {
            objectName: "verify_device_escrow"
            Layout.fillWidth: true
            visible: view.model !== null && view.model.escrowText.length > 0
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            font.pixelSize: Theme.textBody
            color: Theme.textSecondary
            text: view.model ? view.model.escrowText : ""
        }
        TextField {
            id: keyField
            objectName: "verify_device_key"
            Layout.fillWidth: true
            placeholderText: qsTrId("enterRecoveryKey")
            text: view.model ? view.model.recoveryKey : ""
            onTextEdited: if (view.model) view.model.recoveryKey = text
        }
        Label {
            objectName: "verify_device_wrong_key"
            Layout.fillWidth: true
            visible: view.model !== null && view.model.wrongKey
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Theme.textCaption
            color: Theme.error
            text: qsTrId("verifyDeviceWrongKey")
        }
        Button {
            objectName: "verify_device_enter_key"
            Layout.alignment: Qt.AlignHCenter
            enabled: !view.busy
            text: qsTrId("enterRecoveryKey")
            onClicked: view.model.enterRecoveryKey()
        }
        ProgressBox {
            Layout.alignment: Qt.AlignHCenter
            visible: view.busy
        }
        Label {
            objectName: "verify_device_failed"
            Layout.fillWidth: true
            visible: view.model !== null && view.model.failed
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Theme.textBody
            color: Theme.error
            text: qsTrId("verificationFailed")
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Theme.textCaption
            color: Theme.textSecondary
            text: qsTrId("verifyDeviceHint")
        }
        Button {
            objectName: "verify_device_start_over"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            enabled: !view.busy
            text: qsTrId("startOver")
            onClicked: view.model.startOver()
        }
    }
}
