pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The sign-in page: by login ID and code, by phone number and one-time code (or a wait
// for approval), or by QR code. Its state lives in the controller.
Page {
    id: page
    objectName: "LoginScaffold"

    required property SignInPageController controller
    readonly property QrLoginController qr: controller.qr
    // The widest the form grows on a wide window.
    readonly property int bodyMaxWidth: 468

    title: controller.addAccount ? qsTrId("signInAddAccount") : ""

    Component.onCompleted: controller.setApplicationActive(ApplicationState.active)

    Connections {
        target: ApplicationState
        function onStateChanged() {
            page.controller.setApplicationActive(ApplicationState.active)
        }
    }

    header: ToolBar {
        visible: page.controller.addAccount || page.controller.step === SignInPageController.Step.code
                 || page.controller.step === SignInPageController.Step.approval
        RowLayout {
            anchors.fill: parent
            ToolButton {
                id: backButton
                objectName: "sign_in_back_button"
                contentItem: AppIcon {
                    name: "arrow_back"
                    color: backButton.palette.buttonText
                    opacity: backButton.enabled ? 1 : 0.4
                }
                enabled: !page.controller.busy
                onClicked: page.controller.backToStart()
            }
            Label {
                textFormat: Text.PlainText
                text: page.title
                Layout.fillWidth: true
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(body.implicitHeight + 2 * Theme.spacingXLarge,
                                 height - Theme.spacingXLarge)
        clip: true

        ColumnLayout {
            id: body
            width: Math.min(page.bodyMaxWidth, parent.width - 2 * Theme.spacingLarge)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Theme.spacingXLarge
            spacing: Theme.spacingMedium

            Label {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                visible: page.controller.title !== ""
                text: page.controller.title
                font.pixelSize: Theme.textHero
                font.weight: Font.DemiBold
            }
            Label {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: page.controller.subtitle !== ""
                text: page.controller.subtitle
            }

            BoundLoader {
                id: stepLoader
                Layout.fillWidth: true
                sourceComponent: {
                    switch (page.controller.step) {
                    case SignInPageController.Step.phone: return phoneStep
                    case SignInPageController.Step.code: return codeStep
                    case SignInPageController.Step.approval: return approvalStep
                    case SignInPageController.Step.qr: return qrStep
                    default: return idStep
                    }
                }
            }

            Flow {
                Layout.alignment: Qt.AlignHCenter
                spacing: Theme.spacingSmall
                Repeater {
                    // The methods (JavaScript records of the view).
                    model: [
                        { method: SignInPageController.Method.id, name: "id",
                          label: qsTrId("signInMethodId") },
                        { method: SignInPageController.Method.phone, name: "phone",
                          label: qsTrId("signInPhoneNumber") },
                        // The same word in both languages.
                        { method: SignInPageController.Method.qr, name: "qr", label: "QR" }
                    ]
                    delegate: Button {
                        required property var modelData
                        objectName: "login_method_" + modelData.name
                        flat: true
                        text: modelData.label
                        enabled: !page.controller.busy
                        highlighted: page.controller.method === modelData.method
                        onClicked: page.controller.selectMethod(modelData.method)
                    }
                }
            }
        }
    }

    Component {
        id: idStep
        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: Theme.spacingMedium
            TextField {
                id: loginIdField
                objectName: "id_login_id_field"
                Layout.fillWidth: true
                placeholderText: "qz-7k4q2m"
                readOnly: page.controller.busy
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                text: page.controller.loginId
                onTextEdited: page.controller.onLoginIdChanged(text)
                Connections {
                    target: page.controller
                    function onChanged() {
                        if (loginIdField.text !== page.controller.loginId)
                            loginIdField.text = page.controller.loginId
                    }
                }
            }
            TextField {
                id: idCodeField
                objectName: "id_login_code_field"
                Layout.fillWidth: true
                placeholderText: "xxxx-xxxx-xxxx"
                readOnly: page.controller.busy
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                property string lastText: ""
                onTextEdited: {
                    const edit = page.controller.editIdCode(lastText, text, cursorPosition,
                                                            inputMethodComposing)
                    lastText = edit.text
                    if (text !== edit.text)
                        text = edit.text
                    cursorPosition = edit.caret
                }
                onAccepted: page.controller.loginWithIdCode()
                Connections {
                    target: page.controller
                    function onChanged() {
                        if (idCodeField.text !== page.controller.idCode) {
                            idCodeField.text = page.controller.idCode
                            idCodeField.lastText = page.controller.idCode
                        }
                    }
                }
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: page.controller.idError !== "" ? page.controller.idError
                                                     : qsTrId("signInIdCodeHelp")
                color: page.controller.idError !== "" ? Theme.error : Theme.textSecondary
            }
            Button {
                objectName: "id_login_button"
                Layout.fillWidth: true
                highlighted: true
                text: page.controller.busy ? "…" : qsTrId("signInLogin")
                enabled: page.controller.canLoginWithId
                onClicked: page.controller.loginWithIdCode()
            }
        }
    }

    Component {
        id: phoneStep
        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: Theme.spacingMedium
            Label { text: qsTrId("signInPhoneNumber") }
            RowLayout {
                Layout.fillWidth: true
                Label { text: "+66" }
                TextField {
                    id: phoneField
                    objectName: "otp_phone_field"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    readOnly: page.controller.busy
                    text: page.controller.phoneText
                    onTextEdited: {
                        const shown = page.controller.editPhone(text)
                        if (shown !== text)
                            text = shown
                    }
                    onAccepted: page.controller.requestCode()
                    Component.onCompleted: forceActiveFocus()
                }
            }
            Label {
                textFormat: Text.PlainText
                visible: page.controller.phoneError !== ""
                text: page.controller.phoneError
                color: Theme.error
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "otp_request_button"
                Layout.fillWidth: true
                highlighted: true
                text: qsTrId("signInGetCode")
                enabled: !page.controller.busy
                onClicked: page.controller.requestCode()
            }
        }
    }

    Component {
        id: otpCodeForm
        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: Theme.spacingMedium
            TextField {
                id: codeField
                objectName: "otp_code_field"
                Layout.fillWidth: true
                horizontalAlignment: TextInput.AlignHCenter
                font.pixelSize: Theme.textCodeEntry
                font.letterSpacing: 12
                font.weight: Font.DemiBold
                maximumLength: 6
                validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                inputMethodHints: Qt.ImhDigitsOnly
                enabled: !page.controller.busy && !page.controller.codeLocked
                text: page.controller.codeText
                Accessible.name: qsTrId("signInEnterCode")
                onTextEdited: page.controller.onCodeChanged(text)
                onAccepted: page.controller.loginWithCode()
                Component.onCompleted: forceActiveFocus()
                Connections {
                    target: page.controller
                    function onChanged() {
                        if (codeField.text !== page.controller.codeText)
                            codeField.text = page.controller.codeText
                    }
                    function onFocusCodeFieldRequested() { codeField.forceActiveFocus() }
                }
            }
            Label {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                visible: page.controller.codeError !== ""
                         && page.controller.step === SignInPageController.Step.code
                text: page.controller.codeError
                color: Theme.error
            }
            Button {
                objectName: "otp_verify_button"
                Layout.fillWidth: true
                highlighted: true
                text: qsTrId("signInLogin")
                enabled: page.controller.canVerifyCode
                onClicked: page.controller.loginWithCode()
            }
        }
    }

    Component {
        id: codeStep
        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: Theme.spacingSmall
            BoundLoader {
                Layout.fillWidth: true
                sourceComponent: otpCodeForm
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Button {
                    objectName: "otp_resend_button"
                    flat: true
                    text: page.controller.resendText
                    enabled: !page.controller.busy && page.controller.resendSeconds < 1
                    onClicked: page.controller.requestCode()
                }
                Button {
                    flat: true
                    text: qsTrId("signInChangeNumber")
                    enabled: !page.controller.busy
                    onClicked: page.controller.backToStart()
                }
            }
        }
    }

    Component {
        id: approvalStep
        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: Theme.spacingRelaxed
            Component.onCompleted: page.controller.setApprovalViewVisible(true)
            Component.onDestruction: page.controller.setApprovalViewVisible(false)

            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                running: page.controller.approvalPending || page.controller.busy
                visible: running
            }
            Label {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: page.controller.approvalTitle
                font.pixelSize: Theme.textLarge
                font.weight: Font.DemiBold
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                visible: page.controller.approvalPending
                text: qsTrId("signInWaitingForOwner")
            }
            Label {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: page.controller.maskedPhone
            }
            Label {
                objectName: "login_approval_countdown"
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                visible: page.controller.approvalPending
                text: page.controller.approvalCountdown
            }
            Label {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: page.controller.approvalError !== ""
                text: page.controller.approvalError
                color: Theme.error
            }
            Button {
                objectName: "login_approval_retry"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                visible: !page.controller.approvalPending && !page.controller.busy
                text: qsTrId("tryAgain")
                onClicked: page.controller.retryApprovalStep()
            }
            Button {
                objectName: "have_admin_code"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                visible: page.controller.approvalPending && !page.controller.adminCodeShown
                enabled: !page.controller.busy
                text: qsTrId("signInHaveAdminCode")
                onClicked: page.controller.showAdminCodeEntry()
            }
            BoundLoader {
                Layout.fillWidth: true
                active: page.controller.approvalPending && page.controller.adminCodeShown
                sourceComponent: otpCodeForm
            }
            Button {
                Layout.alignment: Qt.AlignHCenter
                flat: true
                enabled: !page.controller.busy
                text: qsTrId("cancel")
                onClicked: page.controller.backToStart()
            }
        }
    }

    Component {
        id: qrStep
        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: Theme.spacingLarge
            Component.onCompleted: page.qr.setViewVisible(true)
            Component.onDestruction: page.qr.setViewVisible(false)

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: Math.max(140, Math.min(260, page.height - 300))
                implicitHeight: implicitWidth
                radius: Theme.radiusLarge
                color: Theme.paper

                Button {
                    objectName: "qr_login_new_code"
                    anchors.centerIn: parent
                    visible: page.qr.stopped
                    flat: true
                    text: qsTrId("signInQrTapForNewCode")
                    onClicked: page.qr.restart()
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    running: !page.qr.stopped && page.qr.image === ""
                    visible: running
                }
                Image {
                    objectName: "qr_login_code"
                    anchors.fill: parent
                    anchors.margins: Theme.spacingSmall
                    fillMode: Image.PreserveAspectFit
                    smooth: false
                    visible: !page.qr.stopped && page.qr.image !== ""
                    source: page.qr.image
                }
            }
            Label {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                visible: page.qr.expired || page.qr.error !== ""
                text: page.qr.expired ? qsTrId("signInQrExpired") : page.qr.error
                color: page.qr.expired ? Theme.textSecondary : Theme.error
            }
            Button {
                Layout.alignment: Qt.AlignHCenter
                flat: true
                visible: page.qr.error !== ""
                text: qsTrId("signInQrCreateNewCode")
                onClicked: page.qr.restart()
            }
            Repeater {
                model: [qsTrId("signInQrStepOpenApp"), qsTrId("signInQrStepSettings"),
                        qsTrId("signInQrStepScan")]
                delegate: RowLayout {
                    id: qrStepRow
                    required property string modelData
                    required property int index
                    spacing: Theme.spacingMedium
                    Rectangle {
                        implicitWidth: 26
                        implicitHeight: 26
                        radius: implicitHeight / 2
                        color: Theme.primary
                        visible: !(qrStepRow.index === 2 && page.qr.confirming)
                        Label {
                            anchors.centerIn: parent
                            text: qrStepRow.index + 1
                            color: Theme.onAccent
                        }
                    }
                    BusyIndicator {
                        implicitWidth: 26
                        implicitHeight: 26
                        visible: qrStepRow.index === 2 && page.qr.confirming
                        running: visible
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: qrStepRow.modelData
                    }
                }
            }
        }
    }
}
