import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "pages"

ApplicationWindow {
    id: window

    required property var controller
    readonly property var appSettings: controller.settings
    readonly property var colors: appSettings.colors
    readonly property var strings: appSettings.strings

    width: 1100
    height: 720
    visible: true
    title: appSettings.title
    color: colors.background
    font.family: appSettings.fontFamily
    palette.window: colors.background
    palette.windowText: colors.textPrimary
    palette.base: colors.inputFill
    palette.text: colors.textPrimary
    palette.button: colors.card
    palette.buttonText: colors.textPrimary
    palette.highlight: appSettings.primaryColor
    palette.placeholderText: colors.textSecondary

    onWidthChanged: appSettings.setWindowWidth(width)
    Component.onCompleted: appSettings.setWindowWidth(width)

    Connections {
        target: Qt.application
        function onStateChanged() { window.controller.onApplicationStateChanged(Qt.application.state) }
    }

    // The routed pages; key presses the pages leave unhandled are back actions.
    Item {
        id: page
        objectName: "chat_app_page"
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => {
            const back = window.controller.backNavigation
            event.accepted = back ? back.handleKey(event.key, event.modifiers) : false
        }

        Loader {
            objectName: "home_shell_loader"
            anchors.fill: parent
            active: window.controller.router !== null
                    && window.controller.router.shells.indexOf("rooms") >= 0
            sourceComponent: HomeShell {
                app: window.controller
            }
        }

        Loader {
            objectName: "post_sign_in_landing_loader"
            anchors.fill: parent
            active: window.controller.router !== null
                    && window.controller.router.page === "postSignInLanding"
            sourceComponent: PostSignInLandingPage {
                controller: window.controller.createPostSignInLandingPage()
            }
        }

        Loader {
            objectName: "sign_in_page_loader"
            anchors.fill: parent
            active: window.controller.router !== null
                    && (window.controller.router.page === "signIn"
                        || window.controller.router.page === "addAccount")
            sourceComponent: SignInPage {
                controller: window.controller.createSignInPage(
                                window.controller.router.page === "addAccount")
                strings: window.strings
            }
        }
    }

    // Only the mouse's back button: every other button reaches the pages.
    MouseArea {
        anchors.fill: parent
        z: 1000
        acceptedButtons: Qt.BackButton
        onPressed: (mouse) => {
            const back = window.controller.backNavigation
            mouse.accepted = back ? back.handleMousePress(mouse.buttons) : false
        }
    }

    // Above everything while locked; the pages stay built underneath but out of reach.
    Rectangle {
        objectName: "app_lock_screen"
        anchors.fill: parent
        z: 2000
        visible: window.controller.appLock !== null && window.controller.appLock.locked
        color: window.colors.background

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }

        TextField {
            id: pinField
            objectName: "app_lock_pin"
            anchors.centerIn: parent
            width: 220
            horizontalAlignment: TextInput.AlignHCenter
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhDigitsOnly
            focus: parent.visible
            maximumLength: window.controller.appLock ? window.controller.appLock.pinLength : 6
            placeholderText: "✱".repeat(maximumLength)
            onAccepted: {
                window.controller.appLock.submitPin(text)
                text = ""
            }
        }
    }

    Popup {
        id: messageBar
        objectName: "app_message_bar"
        property alias text: messageText.text
        x: (window.width - width) / 2
        y: window.height - height - 24
        padding: 14
        closePolicy: Popup.NoAutoClose
        background: Rectangle {
            color: window.colors.inputFill
            radius: 14
        }
        Label {
            id: messageText
            color: window.colors.textPrimary
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, window.width - 96)
        }
        Timer {
            id: messageTimer
            onTriggered: messageBar.close()
        }
    }

    Dialog {
        id: alertDialog
        objectName: "app_alert_dialog"
        property var model: null
        modal: true
        anchors.centerIn: parent
        width: Math.min(320, window.width - 48)
        title: model ? model.title : ""
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        Overlay.modal: Rectangle { color: "#8A000000" }
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 240
                              easing.type: Easing.BezierSpline
                              easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] }
            NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 240
                              easing.type: Easing.BezierSpline
                              easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] }
        }

        onClosed: {
            if (model)
                model.dismiss()
            model = null
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 16
            // Selectable; its web and e-mail addresses open through the app's link opener.
            TextEdit {
                objectName: "app_alert_dialog_message"
                Layout.fillWidth: true
                visible: alertDialog.model ? alertDialog.model.message.length > 0 : false
                readOnly: true
                selectByMouse: true
                wrapMode: Text.Wrap
                textFormat: TextEdit.RichText
                color: window.colors.textPrimary
                text: alertDialog.model ? alertDialog.model.messageHtml : ""
                onLinkActivated: (link) => window.controller.openLink(link, "")
            }
            TextField {
                id: inputField
                objectName: "app_alert_dialog_input"
                Layout.fillWidth: true
                visible: alertDialog.model ? alertDialog.model.textInput : false
                placeholderText: alertDialog.model ? alertDialog.model.hintText : ""
                echoMode: alertDialog.model && alertDialog.model.obscureText ? TextInput.Password
                                                                             : TextInput.Normal
                passwordCharacter: "•"
                maximumLength: alertDialog.model ? alertDialog.model.maxLength : 32767
            }
            Label {
                objectName: "app_alert_dialog_error"
                Layout.fillWidth: true
                visible: text.length > 0
                color: window.colors.error
                font.pixelSize: 11
                text: alertDialog.model ? alertDialog.model.errorText : ""
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "ok_cancel_alert_dialog_cancel_button"
                    flat: true
                    visible: alertDialog.model ? alertDialog.model.hasCancel : false
                    text: alertDialog.model ? alertDialog.model.cancelLabel : ""
                    onClicked: alertDialog.model.cancel()
                }
                Button {
                    objectName: "ok_cancel_alert_dialog_ok_button"
                    flat: true
                    focus: true
                    text: alertDialog.model ? alertDialog.model.okLabel : ""
                    palette.buttonText: alertDialog.model && alertDialog.model.destructive
                                        ? window.colors.error : window.colors.textPrimary
                    onClicked: alertDialog.model.accept(inputField.text)
                }
            }
        }

        Connections {
            target: alertDialog.model
            ignoreUnknownSignals: true
            function onClosed() {
                alertDialog.model = null
                alertDialog.close()
            }
        }
    }

    Dialog {
        id: loadingDialog
        objectName: "app_loading_dialog"
        property var model: null
        modal: true
        anchors.centerIn: parent
        width: Math.min(320, window.width - 48)
        closePolicy: Popup.NoAutoClose
        Overlay.modal: Rectangle { color: "#8A000000" }
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 240
                              easing.type: Easing.BezierSpline
                              easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] }
            NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 240
                              easing.type: Easing.BezierSpline
                              easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 16
            RowLayout {
                visible: loadingDialog.model ? !loadingDialog.model.failed : false
                spacing: 16
                ProgressBar {
                    objectName: "app_loading_dialog_progress"
                    Layout.preferredWidth: 48
                    indeterminate: loadingDialog.model ? !loadingDialog.model.determinate : false
                    value: loadingDialog.model ? loadingDialog.model.progress : 0
                }
                Label {
                    objectName: "app_loading_dialog_title"
                    Layout.fillWidth: true
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                    text: loadingDialog.model ? loadingDialog.model.title : ""
                }
            }
            Label {
                objectName: "app_loading_dialog_error"
                Layout.fillWidth: true
                visible: loadingDialog.model ? loadingDialog.model.failed : false
                wrapMode: Text.Wrap
                text: loadingDialog.model ? loadingDialog.model.errorText : ""
            }
            Button {
                objectName: "app_loading_dialog_close_button"
                Layout.alignment: Qt.AlignRight
                flat: true
                visible: loadingDialog.model ? loadingDialog.model.failed : false
                text: loadingDialog.model ? loadingDialog.model.closeLabel : ""
                onClicked: loadingDialog.model.close()
            }
        }

        Connections {
            target: loadingDialog.model
            ignoreUnknownSignals: true
            function onCloseRequested() {
                loadingDialog.model = null
                loadingDialog.close()
            }
        }
    }

    // The current service message of any account; only the prompt closes it or the user
    // with its buttons (or the back action), never a tap outside.
    Dialog {
        id: serviceMessageDialog
        objectName: "service_message_dialog"
        readonly property var prompt: window.controller.serviceMessagePrompt
        modal: true
        anchors.centerIn: parent
        width: Math.min(320, window.width - 48)
        closePolicy: Popup.NoAutoClose
        visible: prompt !== null && prompt.dialogOpen
        Overlay.modal: Rectangle { color: "#8A000000" }
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 240
                              easing.type: Easing.BezierSpline
                              easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] }
            NumberAnimation { property: "scale"; from: 0.96; to: 1; duration: 240
                              easing.type: Easing.BezierSpline
                              easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 12
            visible: serviceMessageDialog.prompt !== null && serviceMessageDialog.prompt.kind !== ""
            Label {
                objectName: "service_message_title"
                Layout.fillWidth: true
                visible: text.length > 0
                font.weight: Font.Bold
                font.pixelSize: 18
                wrapMode: Text.Wrap
                text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.title : ""
            }
            Label {
                objectName: "service_message_account"
                Layout.fillWidth: true
                visible: text.length > 0
                color: window.colors.textSecondary
                wrapMode: Text.Wrap
                text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.accountLine : ""
            }
            TextEdit {
                objectName: "service_message_code"
                Layout.fillWidth: true
                visible: text.length > 0
                readOnly: true
                selectByMouse: true
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 32
                font.weight: Font.Bold
                color: window.colors.textPrimary
                text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.code : ""
            }
            Label {
                objectName: "service_message_device"
                Layout.fillWidth: true
                visible: text.length > 0
                font.weight: Font.DemiBold
                font.pixelSize: 16
                wrapMode: Text.Wrap
                text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.deviceName : ""
            }
            Label {
                objectName: "service_message_detail"
                Layout.fillWidth: true
                visible: text.length > 0
                wrapMode: Text.Wrap
                text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.detail : ""
            }
            Label {
                objectName: "service_message_earlier"
                Layout.fillWidth: true
                visible: text.length > 0
                wrapMode: Text.Wrap
                text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.earlierSignIns : ""
            }
            Repeater {
                model: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.notes : []
                delegate: Label {
                    required property string modelData
                    required property int index
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    font.pixelSize: index > 0 ? 12 : 14
                    color: index > 0 ? window.colors.textSecondary : window.colors.textPrimary
                    text: modelData
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "service_message_see_devices"
                    flat: true
                    visible: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.offersDevices
                                                         : false
                    text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.seeDevicesLabel
                                                      : ""
                    onClicked: serviceMessageDialog.prompt.seeDevices()
                }
                Button {
                    objectName: "service_message_close"
                    flat: true
                    text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.closeLabel : ""
                    onClicked: serviceMessageDialog.prompt.close()
                }
            }
        }
    }

    Dialog {
        id: aboutDialog
        objectName: "app_about_dialog"
        property var model: null
        modal: true
        anchors.centerIn: parent
        width: Math.min(320, window.width - 48)
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        Overlay.modal: Rectangle { color: "#8A000000" }

        onClosed: {
            if (model)
                model.close()
            model = null
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 12
            Label {
                objectName: "app_about_dialog_name"
                Layout.alignment: Qt.AlignHCenter
                font.weight: Font.Bold
                font.pixelSize: 22
                text: aboutDialog.model ? aboutDialog.model.applicationName : ""
            }
            Label {
                objectName: "app_about_dialog_version"
                Layout.alignment: Qt.AlignHCenter
                color: window.colors.textSecondary
                text: aboutDialog.model ? aboutDialog.model.versionText : ""
            }
            Button {
                objectName: "about_source_code_link"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                text: "</> " + (aboutDialog.model ? aboutDialog.model.sourceCodeLabel : "")
                onClicked: aboutDialog.model.openSourceCode()
            }
            Button {
                objectName: "app_about_dialog_close"
                Layout.alignment: Qt.AlignRight
                flat: true
                text: aboutDialog.model ? aboutDialog.model.closeLabel : ""
                onClicked: aboutDialog.close()
            }
        }

        Connections {
            target: aboutDialog.model
            ignoreUnknownSignals: true
            function onClosed() {
                aboutDialog.model = null
                aboutDialog.close()
            }
        }
    }

    Connections {
        target: window.controller
        function onAboutDialogShown(dialog) {
            aboutDialog.model = dialog
            aboutDialog.open()
        }
        function onAppMessageShown(text, durationMs) {
            messageBar.text = text
            messageTimer.interval = durationMs
            messageTimer.restart()
            messageBar.open()
        }
        function onAlertDialogShown(dialog) {
            inputField.text = ""
            alertDialog.model = dialog
            alertDialog.open()
        }
        function onLoadingDialogShown(dialog) {
            loadingDialog.model = dialog
            loadingDialog.open()
        }
    }
}
