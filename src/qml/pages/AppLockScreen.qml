import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The PIN screen over the locked app: the pages stay built underneath, out of reach.
Rectangle {
    id: screen
    objectName: "app_lock_screen"

    required property ChatApp app
    readonly property AppLockScreenController controller: app.createAppLockScreen(screen)
    readonly property int logoWidth: 128
    readonly property int fieldWidth: 220
    readonly property bool working: controller !== null && !controller.inputEnabled

    color: Theme.background

    // A wait that ran when the app stopped shows with its time left as soon as the screen
    // is up.
    onVisibleChanged: {
        if (visible) {
            controller.start()
            pinField.forceActiveFocus()
        }
    }
    Component.onCompleted: {
        if (visible)
            controller.start()
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
    }

    ColumnLayout {
        anchors.centerIn: parent
        spacing: Theme.spacingLarge

        Label {
            objectName: "app_lock_title"
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            font.pixelSize: Theme.textHeadline
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            text: qsTrId("appLockEnterPin")
        }

        AppMonoLogo {
            objectName: "app_lock_logo"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: screen.logoWidth
            Layout.preferredHeight: screen.logoWidth
            size: screen.logoWidth
        }

        BusyIndicator {
            objectName: "app_lock_progress"
            Layout.alignment: Qt.AlignHCenter
            visible: screen.working
            running: visible
        }

        TextField {
            id: pinField
            objectName: "app_lock_pin"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: screen.fieldWidth
            horizontalAlignment: TextInput.AlignHCenter
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhDigitsOnly
            font.pixelSize: Theme.textHeadline
            focus: screen.visible
            readOnly: screen.working
            maximumLength: screen.controller.pinLength
            placeholderText: "✱".repeat(maximumLength)
            text: screen.controller.pinText
            onTextEdited: screen.controller.pinText = text
            onAccepted: screen.controller.submit(text)
        }

        Label {
            objectName: "app_lock_error"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: screen.fieldWidth * 2
            visible: text !== ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.error
            text: screen.controller.errorText
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: Theme.spacingSmall

            Button {
                objectName: "app_lock_reset"
                visible: !screen.controller.useBiometrics
                enabled: !screen.working
                text: qsTrId("appLockReset")
                onClicked: screen.controller.clear()
            }
            Button {
                objectName: "app_lock_biometrics"
                visible: screen.controller.useBiometrics
                enabled: !screen.working
                text: qsTrId("appLockUnlockBiometric")
                onClicked: screen.controller.unlockWithBiometrics()
            }
            Button {
                objectName: "app_lock_unlock"
                enabled: !screen.working
                highlighted: true
                text: qsTrId("appLockUnlock")
                onClicked: screen.controller.submit(pinField.text)
            }
        }

        Button {
            objectName: "app_lock_forgot_pin"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            enabled: !screen.controller.signingOut && !screen.controller.busy
            text: qsTrId("appLockForgotPin")
            onClicked: screen.controller.forgotPin()
        }
    }

    // The screen's own question ("Forgot PIN"), above the PIN entry and never over the app.
    Rectangle {
        id: question
        objectName: "app_lock_question"
        readonly property AlertDialog model: screen.controller.question
        anchors.fill: parent
        visible: model !== null
        color: Theme.background

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }

        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * Theme.spacingXLarge, screen.fieldWidth * 2)
            height: questionColumn.implicitHeight + 2 * Theme.spacingXLarge
            radius: Theme.radiusLarge
            color: Theme.card
            border.color: Theme.divider

            ColumnLayout {
                id: questionColumn
                anchors.fill: parent
                anchors.margins: Theme.spacingXLarge
                spacing: Theme.spacingLarge

                Label {
                    objectName: "app_lock_question_title"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.textHeadline
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                    text: question.model ? question.model.title : ""
                }
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textSecondary
                    text: question.model ? question.model.message : ""
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: Theme.spacingSmall
                    Button {
                        objectName: "app_lock_question_cancel"
                        flat: true
                        text: question.model ? question.model.cancelLabel : ""
                        onClicked: question.model.cancel()
                    }
                    Button {
                        objectName: "app_lock_question_ok"
                        highlighted: true
                        palette.buttonText: Theme.error
                        text: question.model ? question.model.okLabel : ""
                        onClicked: question.model.accept()
                    }
                }
            }
        }
    }
}
