pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// Links a Telegram account through the bridge: a QR code to scan with Telegram, or the phone
// number, the code and the two-step password, one step after the other.
AppDialog {
    id: dialog
    objectName: "telegram_login_dialog"

    property TelegramLoginController controller: null
    readonly property int dialogWidth: 420
    readonly property int qrSize: 260

    width: parent ? Math.min(dialogWidth, parent.width - 2 * Theme.spacingXLarge) : dialogWidth
    height: parent ? Math.min(implicitHeight, parent.height * 0.85) : implicitHeight
    closePolicy: Popup.CloseOnEscape
    title: controller ? controller.title : ""

    onClosed: {
        if (controller && !controller.closed)
            controller.cancel()
    }

    Connections {
        target: dialog.controller
        function onFinished(linked: bool) { dialog.close() }
    }

    contentItem: ColumnLayout {
        spacing: Theme.spacingMedium

        Label {
            visible: text.length > 0
            textFormat: Text.PlainText
            font.pixelSize: Theme.textSmall
            color: Theme.textSecondary
            text: dialog.controller ? dialog.controller.reconnectLabel : ""
        }
        Label {
            objectName: "telegram_login_instructions"
            visible: text.length > 0
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: dialog.controller ? dialog.controller.instructions : ""
        }
        Rectangle {
            visible: dialog.controller && dialog.controller.qrData.length > 0
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(dialog.qrSize, dialog.availableWidth)
            Layout.preferredHeight: Layout.preferredWidth
            radius: Theme.radiusMedium
            color: Theme.card
            Image {
                objectName: "telegram_login_qr"
                anchors.fill: parent
                anchors.margins: Theme.spacingSmall
                fillMode: Image.PreserveAspectFit
                smooth: false
                source: dialog.controller ? dialog.controller.qrImageUrl : ""
            }
        }
        Label {
            visible: dialog.controller && dialog.controller.qrData.length > 0
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: dialog.controller ? dialog.controller.qrHint : ""
        }
        TextEdit {
            objectName: "telegram_login_code"
            visible: text.length > 0
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            readOnly: true
            selectByMouse: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font.pixelSize: Theme.textTitle
            text: dialog.controller ? dialog.controller.codeText : ""
        }
        Repeater {
            model: dialog.controller ? dialog.controller.fields : []
            delegate: TextField {
                required property var modelData
                required property int index
                objectName: modelData.key
                Layout.fillWidth: true
                enabled: dialog.controller && !dialog.controller.busy
                placeholderText: modelData.label
                text: modelData.value
                echoMode: modelData.password ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                inputMethodHints: modelData.keyboard === "phone" ? Qt.ImhDialableCharactersOnly
                    : modelData.keyboard === "digits" ? Qt.ImhDigitsOnly
                    : (modelData.password ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                          : Qt.ImhNone)
                ToolTip.visible: activeFocus && modelData.hint.length > 0
                ToolTip.text: modelData.hint
                onTextEdited: dialog.controller.setFieldValue(modelData.id, text)
                onAccepted: {
                    const next = nextItemInFocusChain()
                    if (next && index + 1 < dialog.controller.fields.length)
                        next.forceActiveFocus()
                    else
                        dialog.controller.submit()
                }
            }
        }
        Button {
            objectName: "telegram_login_next"
            visible: dialog.controller && dialog.controller.showNext
            Layout.fillWidth: true
            highlighted: true
            enabled: dialog.controller && !dialog.controller.busy
            text: qsTrId("telegramLoginNext")
            onClicked: dialog.controller.submit()
        }
        Label {
            objectName: "telegram_login_message"
            visible: text.length > 0
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.error
            text: dialog.controller ? dialog.controller.message : ""
        }
        Button {
            objectName: "telegram_login_try_again"
            visible: dialog.controller && dialog.controller.showTryAgain
            Layout.alignment: Qt.AlignHCenter
            text: qsTrId("tryAgain")
            onClicked: dialog.controller.tryAgain()
        }
        BusyIndicator {
            visible: dialog.controller && dialog.controller.showProgress
            Layout.alignment: Qt.AlignHCenter
            running: visible
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "telegram_login_switch_flow"
                flat: true
                text: dialog.controller ? dialog.controller.switchText : ""
                onClicked: dialog.controller.switchFlow()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "telegram_login_cancel"
                flat: true
                text: qsTrId("cancel")
                onClicked: dialog.controller.cancel()
            }
        }
    }
}
