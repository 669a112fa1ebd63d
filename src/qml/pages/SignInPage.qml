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
    // The body is centred in the page's height less this.
    readonly property int bodyMargin: 24
    readonly property url logoSource: "qrc:/qt/qml/ZaviVari/assets/logo/mini/logo_mini.png"
    // The logo is smaller on a low window.
    readonly property int logoHeight: height < 560 ? 48 : 64
    readonly property int approvalMarkSize: 32
    readonly property int qrBadgeSize: 26

    title: controller.addAccount ? qsTrId("signInAddAccount") : ""

    Component.onCompleted: controller.setApplicationActive(ApplicationState.active)

    Connections {
        target: ApplicationState
        function onStateChanged() {
            page.controller.setApplicationActive(ApplicationState.active)
        }
    }

    header: ToolBar {
        visible: page.controller.hasBackButton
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
                onClicked: page.controller.back()
            }
            Label {
                textFormat: Text.PlainText
                text: page.title
                Layout.fillWidth: true
            }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        // The content is centred in at least the page's height less a margin.
        contentHeight: Math.max(body.implicitHeight, height - page.bodyMargin)
        clip: true

        ColumnLayout {
            id: body
            objectName: "sign_in_body"
            width: Math.min(page.bodyMaxWidth, parent.width - 2 * Theme.spacingLarge)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(0, (scroller.contentHeight - implicitHeight) / 2)
            spacing: Theme.spacingMedium

            Image {
                objectName: "sign_in_logo"
                Layout.alignment: Qt.AlignHCenter
                visible: page.controller.showsLogo
                source: page.logoSource
                fillMode: Image.PreserveAspectFit
                sourceSize.height: page.logoHeight
                Layout.preferredHeight: page.logoHeight
                Layout.preferredWidth: page.logoHeight
            }
            Label {
                objectName: "sign_in_title"
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                visible: page.controller.title !== ""
                text: page.controller.title
                font.pixelSize: Theme.textHero
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "sign_in_subtitle"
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
                objectName: "sign_in_step_area"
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
                onItemChanged: stepFade.restart()
                NumberAnimation {
                    id: stepFade
                    target: stepLoader
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: Theme.durationStandard
                    easing: Theme.easingMove
                }
            }

            Flow {
                objectName: "sign_in_methods"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: body.width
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
                Button {
                    objectName: "sign_in_privacy"
                    flat: true
                    text: qsTrId("signInPrivacy")
                    onClicked: page.controller.openPrivacyPolicy()
                }
            }
        }
    }

    Component {
        id: idStep
        ColumnLayout {
            width: parent ? parent.width : 0
            // As tall as its content, whatever size the loader gave it first.
            height: implicitHeight
            spacing: 0
            Label {
                objectName: "id_login_id_label"
                text: qsTrId("signInMethodId")
                textFormat: Text.PlainText
                Layout.bottomMargin: Theme.spacingXSmall
            }
            TextField {
                id: loginIdField
                objectName: "id_login_id_field"
                Layout.fillWidth: true
                placeholderText: "qz-7k4q2m"
                readOnly: page.controller.busy
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                EnterKey.type: Qt.EnterKeyNext
                text: page.controller.loginId
                onTextEdited: page.controller.onLoginIdChanged(text)
                onAccepted: idCodeField.forceActiveFocus()
                Connections {
                    target: page.controller
                    function onChanged() {
                        if (loginIdField.text !== page.controller.loginId)
                            loginIdField.text = page.controller.loginId
                    }
                }
            }
            Label {
                objectName: "id_login_code_label"
                Layout.topMargin: Theme.spacingMedium
                Layout.bottomMargin: Theme.spacingXSmall
                text: qsTrId("signInCodeLabel")
                textFormat: Text.PlainText
            }
            TextField {
                id: idCodeField
                objectName: "id_login_code_field"
                Layout.fillWidth: true
                placeholderText: "xxxx-xxxx-xxxx"
                readOnly: page.controller.busy
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                EnterKey.type: Qt.EnterKeyGo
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
                objectName: "id_login_code_help"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingXSmall
                wrapMode: Text.Wrap
                font.pixelSize: Theme.textSmall
                text: page.controller.idError !== "" ? page.controller.idError
                                                     : qsTrId("signInIdCodeHelp")
                color: page.controller.idError !== "" ? Theme.error : Theme.textSecondary
            }
            SignInButton {
                objectName: "id_login_button"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingLarge
                text: qsTrId("signInLogin")
                running: page.controller.busy
                ringReplacesLabel: true
                enabled: page.controller.canLoginWithId
                onClicked: page.controller.loginWithIdCode()
            }
        }
    }

    Component {
        id: phoneStep
        ColumnLayout {
            width: parent ? parent.width : 0
            // As tall as its content, whatever size the loader gave it first.
            height: implicitHeight
            spacing: Theme.spacingMedium
            Label {
                objectName: "otp_phone_label"
                text: qsTrId("signInPhoneNumber")
                textFormat: Text.PlainText
            }
            TextField {
                id: phoneField
                objectName: "otp_phone_field"
                Layout.fillWidth: true
                leftPadding: prefix.x + prefix.width + Theme.spacingSmall
                inputMethodHints: Qt.ImhDialableCharactersOnly
                EnterKey.type: Qt.EnterKeyGo
                readOnly: page.controller.busy
                text: page.controller.phoneText
                onTextEdited: {
                    const shown = page.controller.editPhone(text)
                    if (shown !== text)
                        text = shown
                }
                onAccepted: page.controller.requestCode()
                Component.onCompleted: forceActiveFocus()
                Connections {
                    target: page.controller
                    function onFocusPhoneFieldRequested() { phoneField.forceActiveFocus() }
                }
                Label {
                    id: prefix
                    x: Theme.spacingMedium
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: "+66"
                    color: Theme.textSecondary
                }
            }
            Label {
                objectName: "otp_phone_error"
                textFormat: Text.PlainText
                visible: page.controller.phoneError !== ""
                text: page.controller.phoneError
                color: Theme.error
                font.pixelSize: Theme.textSmall
                Layout.fillWidth: true
                wrapMode: Text.Wrap
            }
            SignInButton {
                objectName: "otp_request_button"
                Layout.fillWidth: true
                text: qsTrId("signInGetCode")
                running: page.controller.busy
                enabled: !page.controller.busy
                onClicked: page.controller.requestCode()
            }
        }
    }

    Component {
        id: otpCodeForm
        ColumnLayout {
            width: parent ? parent.width : 0
            // As tall as its content, whatever size the loader gave it first.
            height: implicitHeight
            spacing: 0
            OtpCodeBoxes {
                id: codeBoxes
                objectName: "otp_code_boxes"
                Layout.fillWidth: true
                code: page.controller.codeText
                hasError: page.controller.codeError !== ""
                inputEnabled: !page.controller.busy && !page.controller.codeLocked
                onCodeEdited: (text) => page.controller.onCodeChanged(text)
                onSubmitted: page.controller.loginWithCode()
                Component.onCompleted: focusField()
                Connections {
                    target: page.controller
                    function onFocusCodeFieldRequested() { codeBoxes.focusField() }
                }
            }
            Label {
                objectName: "otp_code_error"
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Theme.spacingMedium
                Layout.maximumWidth: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: page.controller.codeError !== ""
                         && page.controller.step === SignInPageController.Step.code
                text: page.controller.codeError
                color: Theme.error
            }
            SignInButton {
                objectName: "otp_verify_button"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingLarge
                text: qsTrId("signInLogin")
                running: page.controller.busy
                enabled: page.controller.canVerifyCode
                onClicked: page.controller.loginWithCode()
            }
        }
    }

    Component {
        id: codeStep
        ColumnLayout {
            width: parent ? parent.width : 0
            // As tall as its content, whatever size the loader gave it first.
            height: implicitHeight
            spacing: Theme.spacingSmall
            BoundLoader {
                Layout.fillWidth: true
                sourceComponent: otpCodeForm
            }
            Flow {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: parent.width
                spacing: Theme.spacingSmall
                Button {
                    objectName: "otp_resend_button"
                    flat: true
                    text: page.controller.resendText
                    enabled: !page.controller.busy && page.controller.resendSeconds < 1
                    onClicked: page.controller.requestCode()
                }
                Button {
                    objectName: "otp_change_number"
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
            // As tall as its content, whatever size the loader gave it first.
            height: implicitHeight
            spacing: Theme.spacingMedium
            Component.onCompleted: page.controller.setApprovalViewVisible(true)
            Component.onDestruction: page.controller.setApprovalViewVisible(false)

            Pane {
                objectName: "login_approval_card"
                Layout.fillWidth: true
                padding: Theme.spacingXLarge
                background: Rectangle {
                    color: Theme.card
                    radius: Theme.radiusLarge
                }
                ColumnLayout {
                    width: parent.width
                    spacing: Theme.spacingSmall
                    Item {
                        objectName: "login_approval_mark"
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: page.approvalMarkSize
                        implicitHeight: page.approvalMarkSize
                        BusyIndicator {
                            objectName: "login_approval_ring"
                            anchors.fill: parent
                            padding: 0
                            visible: page.controller.approvalMarkIcon === ""
                            running: visible
                        }
                        AppIcon {
                            objectName: "login_approval_icon"
                            anchors.centerIn: parent
                            visible: page.controller.approvalMarkIcon !== ""
                            name: page.controller.approvalMarkIcon
                            size: page.approvalMarkSize
                            color: page.controller.approvalPending ? Theme.primary
                                   : page.controller.approvalMarkIcon === "check_circle"
                                     ? Theme.positive : Theme.textSecondary
                        }
                    }
                    Label {
                        objectName: "login_approval_title"
                        Layout.alignment: Qt.AlignHCenter
                        textFormat: Text.PlainText
                        text: page.controller.approvalTitle
                        font.pixelSize: Theme.textLarge
                        font.weight: Font.DemiBold
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        visible: page.controller.approvalPending
                        textFormat: Text.PlainText
                        text: qsTrId("signInWaitingForOwner")
                        color: Theme.textSecondary
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        textFormat: Text.PlainText
                        text: page.controller.maskedPhone
                    }
                    Label {
                        objectName: "login_approval_countdown"
                        Layout.alignment: Qt.AlignHCenter
                        visible: page.controller.approvalPending
                        textFormat: Text.PlainText
                        text: page.controller.approvalCountdown
                        font.pixelSize: Theme.textTitle
                        font.weight: Font.DemiBold
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        visible: page.controller.approvalError !== ""
                        textFormat: Text.PlainText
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
                }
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
                objectName: "login_approval_cancel"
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
            // As tall as its content, whatever size the loader gave it first.
            height: implicitHeight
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
                    objectName: "qr_login_ring"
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
                objectName: "qr_login_error"
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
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
                        implicitWidth: page.qrBadgeSize
                        implicitHeight: page.qrBadgeSize
                        radius: implicitHeight / 2
                        color: Theme.primary
                        visible: !(qrStepRow.index === 2 && page.qr.confirming)
                        Label {
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            text: qrStepRow.index + 1
                            color: Theme.onAccent
                        }
                    }
                    BusyIndicator {
                        objectName: "qr_login_scan_ring"
                        implicitWidth: page.qrBadgeSize
                        implicitHeight: page.qrBadgeSize
                        padding: 0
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
