pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The steps of linking a Telegram account through the bridge: a QR code to scan with
// Telegram, or the phone number, the code and the two-step password, one after the other.
ColumnLayout {
    id: view
    objectName: "telegram_link_view"

    property TelegramLoginController controller: null
    readonly property int qrSize: 260

    spacing: Theme.spacingMedium

    Label {
        visible: text.length > 0
        textFormat: Text.PlainText
        font.pixelSize: Theme.textSmall
        color: Theme.textSecondary
        text: view.controller ? view.controller.reconnectLabel : ""
    }
    Label {
        objectName: "telegram_login_instructions"
        visible: text.length > 0
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: view.controller ? view.controller.instructions : ""
    }
    Rectangle {
        visible: view.controller && view.controller.qrData.length > 0
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: Math.min(view.qrSize, view.width)
        Layout.preferredHeight: Layout.preferredWidth
        radius: Theme.radiusMedium
        color: Theme.paper
        Image {
            objectName: "telegram_login_qr"
            anchors.fill: parent
            anchors.margins: Theme.spacingSmall
            fillMode: Image.PreserveAspectFit
            smooth: false
            source: view.controller ? view.controller.qrImageUrl : ""
        }
    }
    Label {
        visible: view.controller && view.controller.qrData.length > 0
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Theme.textSecondary
        text: view.controller ? view.controller.qrHint : ""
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
        text: view.controller ? view.controller.codeText : ""
    }
    Repeater {
        model: view.controller ? view.controller.fields : []
        delegate: TextField {
            required property var modelData
            required property int index
            objectName: modelData.key
            Layout.fillWidth: true
            enabled: view.controller && !view.controller.busy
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
            onTextEdited: view.controller.setFieldValue(modelData.id, text)
            onAccepted: {
                const next = nextItemInFocusChain()
                if (next && index + 1 < view.controller.fields.length)
                    next.forceActiveFocus()
                else
                    view.controller.submit()
            }
        }
    }
    Button {
        objectName: "telegram_login_next"
        visible: view.controller && view.controller.showNext
        Layout.fillWidth: true
        highlighted: true
        enabled: view.controller && !view.controller.busy
        text: qsTrId("telegramLoginNext")
        onClicked: view.controller.submit()
    }
    Label {
        objectName: "telegram_login_message"
        visible: text.length > 0
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Theme.error
        text: view.controller ? view.controller.message : ""
    }
    Button {
        objectName: "telegram_login_try_again"
        visible: view.controller && view.controller.showTryAgain
        Layout.alignment: Qt.AlignHCenter
        text: qsTrId("tryAgain")
        onClicked: view.controller.tryAgain()
    }
    BusyIndicator {
        visible: view.controller && view.controller.showProgress
        Layout.alignment: Qt.AlignHCenter
        running: visible
    }
    RowLayout {
        Layout.fillWidth: true
        Button {
            objectName: "telegram_login_switch_flow"
            flat: true
            text: view.controller ? view.controller.switchText : ""
            onClicked: view.controller.switchFlow()
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "telegram_login_cancel"
            flat: true
            text: qsTrId("cancel")
            onClicked: view.controller.cancel()
        }
    }
}
