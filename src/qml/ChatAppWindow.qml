pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

ApplicationWindow {
    id: window

    required property ChatApp controller
    readonly property AppSettingsBuilder appSettings: controller.settings
    readonly property bool locked: controller.appLock !== null && controller.appLock.locked
    // The states of the shown About dialog, verification request, question, name question and
    // loading dialog; their popups, like others below, are built when first shown.
    property AboutAppDialog aboutModel: null
    property VerificationDialogState verificationModel: null
    property AlertDialog alertModel: null
    property DisplayNameDialog displayNameModel: null
    property LoadingDialog loadingModel: null

    width: 1100
    height: 720
    visible: true
    title: appSettings.title
    color: Theme.background
    font.family: Theme.fontFamily
    palette.window: Theme.background
    palette.windowText: Theme.textPrimary
    palette.base: Theme.inputFill
    palette.text: Theme.textPrimary
    palette.button: Theme.card
    palette.buttonText: Theme.textPrimary
    palette.highlight: Theme.primary
    palette.placeholderText: Theme.textSecondary

    onWidthChanged: appSettings.setWindowWidth(width)
    Component.onCompleted: {
        if (locked)
            lockScreenMade = true
        appSettings.setWindowWidth(width)
        if (controller.caseAlerts)
            controller.caseAlerts.setMounted(true)
        // A modal popup open there keeps the shortcuts quiet.
        if (controller.shortcuts)
            controller.shortcuts.setPopupLayer(Overlay.overlay)
    }

    Connections {
        target: ApplicationState
        function onStateChanged() {
            window.controller.onApplicationStateChanged(ApplicationState.state)
        }
    }

    // The routed pages; key presses the pages leave unhandled are back actions.
    Item {
        id: page
        objectName: "chat_app_page"
        // Below the case banner while it shows, so it covers none of the page's controls.
        anchors.top: caseBanner.visible ? caseBanner.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        focus: true
        // Built but out of reach of input and focus while locked.
        enabled: !window.locked

        // While locked, the dialogs, sheets and the message bar are out of sight and reach
        // with the pages; they are back as they were once unlocked.
        Binding {
            target: page.Overlay.overlay
            property: "visible"
            value: !window.locked
        }
        Keys.onPressed: (event) => {
            const back = window.controller.backNavigation
            event.accepted = back ? back.handleKey(event.key, event.modifiers) : false
        }

        BoundLoader {
            objectName: "home_shell_loader"
            anchors.fill: parent
            active: window.controller.router !== null
                    && window.controller.router.inHomeShell
            // The pages belong to one account: another active account gets pages of its own
            // (the call over them, the service messages and the dialogs stay).
            key: window.controller.clientsController
                 ? window.controller.clientsController.activeClientName : ""
            sourceComponent: HomeShell {
                anchors.fill: parent
                app: window.controller
            }
        }

        // The call over the routed pages: made with the first call, kept after.
        BoundLoader {
            id: callOverlayLoader
            objectName: "call_overlay_loader"
            property bool called: window.controller.callOverlay !== null
                                  && window.controller.callOverlay.active
            anchors.fill: parent
            z: 1
            active: called && window.controller.router !== null
                    && window.controller.router.inHomeShell
            // The first call ends the binding: the overlay stays made.
            onCalledChanged: {
                if (called)
                    called = true
            }
            source: "CallOverlay.qml"
            properties: ({ app: window.controller, state: window.controller.callOverlay })
        }

        BoundLoader {
            objectName: "post_sign_in_landing_loader"
            anchors.fill: parent
            active: window.controller.router !== null
                    && window.controller.router.page === "postSignInLanding"
            // The page's controller lives as long as this holder of the page.
            sourceComponent: Item {
                id: landingHolder
                anchors.fill: parent
                BoundLoader {
                    anchors.fill: parent
                    source: "pages/PostSignInLandingPage.qml"
                    properties: ({
                        controller: window.controller.createPostSignInLandingPage(landingHolder)
                    })
                }
            }
        }

        BoundLoader {
            objectName: "sign_in_page_loader"
            anchors.fill: parent
            active: window.controller.router !== null
                    && (window.controller.router.page === "signIn"
                        || window.controller.router.page === "addAccount")
            // The page's controller lives as long as this holder of the page.
            sourceComponent: Item {
                id: signInHolder
                anchors.fill: parent
                BoundLoader {
                    anchors.fill: parent
                    source: "pages/SignInPage.qml"
                    properties: ({
                        controller: window.controller.createSignInPage(
                                        window.controller.router.page === "addAccount",
                                        signInHolder)
                    })
                }
            }
        }
    }

    // The required update takes over the pages; the back action keeps it (its route
    // refuses to close).
    BoundLoader {
        objectName: "required_update_loader"
        parent: page
        anchors.fill: parent
        z: 500
        active: window.controller.updates !== null
                && window.controller.updates.requiredView !== null
        source: "pages/RequiredUpdatePage.qml"
        properties: ({ view: window.controller.updates ? window.controller.updates.requiredView
                                                      : null })
    }

    // Only the mouse's back button: every other button reaches the pages.
    MouseArea {
        anchors.fill: parent
        z: 1000
        enabled: !window.locked
        acceptedButtons: Qt.BackButton
        onPressed: (mouse) => {
            const back = window.controller.backNavigation
            mouse.accepted = back ? back.handleMousePress(mouse.buttons) : false
        }
    }

    // Above everything while locked; the pages stay built underneath but out of reach. Made
    // the first time the app locks, then kept.
    property bool lockScreenMade: false
    onLockedChanged: {
        if (locked)
            lockScreenMade = true
    }
    BoundLoader {
        id: lockScreen
        objectName: "app_lock_screen_loader"
        anchors.fill: parent
        z: 2000
        active: window.lockScreenMade
        visible: window.locked && lockScreen.item !== null
        source: "pages/AppLockScreen.qml"
        properties: ({ app: window.controller })
    }

    Popup {
        id: messageBar
        objectName: "app_message_bar"
        property alias text: messageText.text
        // The text's distance from the bar's edges.
        readonly property int inset: 14
        x: (window.width - width) / 2
        y: window.height - height - Theme.spacingXLarge
        padding: inset
        closePolicy: Popup.NoAutoClose
        background: Rectangle {
            color: Theme.inputFill
            radius: Theme.radiusField
        }
        Label {
            id: messageText
            textFormat: Text.PlainText
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, window.width - 96)
        }
        Timer {
            id: messageTimer
            onTriggered: messageBar.close()
        }
    }

    LazyPopup {
        id: alertPopup
        host: window.contentItem
        component: Component {
            AppDialog {
                id: alertDialog
                objectName: "app_alert_dialog"
                readonly property AlertDialog model: window.alertModel
                title: model ? model.title : ""
                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

                // The fields start with the text of each question shown.
                function startText() {
                    inputField.text = model ? model.initialText : ""
                    linesField.text = model ? model.initialText : ""
                }
                onModelChanged: startText()
                Component.onCompleted: startText()
                onClosed: {
                    if (model)
                        model.dismiss()
                    window.alertModel = null
                }

                ColumnLayout {
                    anchors.fill: parent
                    spacing: Theme.spacingLarge
                    // Selectable; its web and e-mail addresses open through the app's link opener.
                    TextEdit {
                        objectName: "app_alert_dialog_message"
                        Layout.fillWidth: true
                        visible: alertDialog.model ? alertDialog.model.message.length > 0 : false
                        readOnly: true
                        selectByMouse: true
                        wrapMode: Text.Wrap
                        textFormat: TextEdit.RichText
                        color: Theme.textPrimary
                        text: alertDialog.model ? alertDialog.model.messageHtml : ""
                        onLinkActivated: (link) => window.controller.openLink(link, "")
                    }
                    TextEdit {
                        objectName: "app_alert_dialog_monospace"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        readOnly: true
                        selectByMouse: true
                        wrapMode: Text.WrapAnywhere
                        textFormat: TextEdit.PlainText
                        font.family: Theme.monospaceFamily
                        color: Theme.textPrimary
                        text: alertDialog.model ? alertDialog.model.monospaceText : ""
                    }
                    TextField {
                        id: inputField
                        objectName: "app_alert_dialog_input"
                        Layout.fillWidth: true
                        visible: alertDialog.model ? alertDialog.model.textInput && !linesScroll.multiLine
                                                   : false
                        placeholderText: alertDialog.model ? alertDialog.model.hintText : ""
                        echoMode: alertDialog.model && alertDialog.model.obscureText ? TextInput.Password
                                                                                     : TextInput.Normal
                        passwordCharacter: "•"
                        maximumLength: alertDialog.model ? alertDialog.model.maxLength : 32767
                    }
                    // A text of several lines: grows with its text up to the dialog's line count, then
                    // scrolls.
                    ScrollView {
                        id: linesScroll
                        readonly property bool multiLine: alertDialog.model
                                                          ? alertDialog.model.textInput
                                                            && alertDialog.model.maxLines > 1
                                                          : false
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.min(linesField.implicitHeight,
                                                         linesField.topPadding + linesField.bottomPadding
                                                         + linesMetrics.lineSpacing
                                                           * (alertDialog.model ? alertDialog.model.maxLines : 1))
                        visible: multiLine
                        FontMetrics {
                            id: linesMetrics
                            font: linesField.font
                        }
                        TextArea {
                            id: linesField
                            objectName: "app_alert_dialog_input_lines"
                            wrapMode: TextEdit.Wrap
                            textFormat: TextEdit.PlainText
                            placeholderText: alertDialog.model ? alertDialog.model.hintText : ""
                        }
                    }
                    Label {
                        objectName: "app_alert_dialog_error"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        visible: text.length > 0
                        color: Theme.error
                        font.pixelSize: Theme.textCaption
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
                                                ? Theme.error : Theme.textPrimary
                            onClicked: alertDialog.model.accept(linesScroll.multiLine ? linesField.text
                                                                                       : inputField.text)
                        }
                    }
                }

                Connections {
                    target: alertDialog.model
                    ignoreUnknownSignals: true
                    function onClosed() {
                        window.alertModel = null
                        alertDialog.close()
                    }
                }
            }
        }
    }

    // The name coworkers see, asked right after a sign-in; it goes only when the name is saved.
    LazyPopup {
        id: displayNamePopup
        host: window.contentItem
        component: Component {
            AppDialog {
                id: displayNameDialog
                objectName: "display_name_dialog"
                readonly property DisplayNameDialog model: window.displayNameModel
                title: qsTrId("displayNameDialogTitle")
                closePolicy: Popup.NoAutoClose
                onAboutToShow: displayNameField.forceActiveFocus()

                ColumnLayout {
                    anchors.fill: parent
                    spacing: Theme.spacingLarge
                    TextField {
                        id: displayNameField
                        objectName: "login_name_field"
                        Layout.fillWidth: true
                        focus: true
                        inputMethodHints: Qt.ImhNoPredictiveText
                        text: displayNameDialog.model ? displayNameDialog.model.text : ""
                        enabled: displayNameDialog.model ? !displayNameDialog.model.saving : false
                        onTextChanged: {
                            if (displayNameDialog.model)
                                displayNameDialog.model.text = text
                        }
                        onAccepted: displayNameDialog.model.save()
                    }
                    Label {
                        objectName: "login_name_error"
                        Layout.fillWidth: true
                        visible: text.length > 0
                        color: Theme.error
                        font.pixelSize: Theme.textCaption
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: displayNameDialog.model ? displayNameDialog.model.errorText : ""
                    }
                    Button {
                        objectName: "login_name_save"
                        Layout.fillWidth: true
                        highlighted: true
                        text: qsTrId("displayNameDialogSave")
                        enabled: displayNameDialog.model ? displayNameDialog.model.canSave : false
                        onClicked: displayNameDialog.model.save()
                    }
                }

                Connections {
                    target: displayNameDialog.model
                    ignoreUnknownSignals: true
                    function onClosed() {
                        window.displayNameModel = null
                        displayNameDialog.close()
                    }
                }
            }
        }
    }

    // An escalated case nobody has claimed, at ring level: it rings until answered; a tap
    // outside or the back action does not close it.
    LazyPopup {
        id: caseRingPopup
        host: window.contentItem
        // Made when a case first rings.
        wanted: window.controller.caseAlerts !== null && window.controller.caseAlerts.ringShown
        component: Component {
            AppDialog {
                id: caseRingDialog
                objectName: "case_ring_dialog"
                readonly property CaseAlerts alerts: window.controller.caseAlerts
                title: alerts ? alerts.ringTitle : ""
                closePolicy: Popup.NoAutoClose
                visible: alerts !== null && alerts.ringShown && !window.locked

                ColumnLayout {
                    anchors.fill: parent
                    spacing: Theme.spacingMedium
                    Label {
                        objectName: "case_ring_reporter"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        text: caseRingDialog.alerts ? caseRingDialog.alerts.ringReporter : ""
                    }
                    Label {
                        objectName: "case_ring_text"
                        Layout.fillWidth: true
                        visible: text !== ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        text: caseRingDialog.alerts ? caseRingDialog.alerts.ringText : ""
                    }
                    Label {
                        objectName: "case_ring_waiting"
                        Layout.fillWidth: true
                        visible: text !== ""
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        text: caseRingDialog.alerts ? caseRingDialog.alerts.ringWaiting : ""
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignRight
                        spacing: Theme.spacingSmall
                        Button {
                            objectName: "case_ring_unavailable"
                            flat: true
                            text: qsTrId("caseRingUnavailable")
                            onClicked: caseRingDialog.alerts.answerRing(false)
                        }
                        Button {
                            objectName: "case_ring_claim"
                            highlighted: true
                            text: qsTrId("caseRingClaim")
                            onClicked: caseRingDialog.alerts.answerRing(true)
                        }
                    }
                }
            }
        }
    }

    // An escalated case nobody has claimed, at notify level: a strip across the top of the
    // window, with the pages below it.
    Rectangle {
        id: caseBanner
        objectName: "case_alert_banner"
        readonly property CaseAlerts alerts: window.controller.caseAlerts
        visible: alerts !== null && alerts.bannerShown && !window.locked
        z: 10
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: bannerRow.implicitHeight + 2 * Theme.spacingMedium
        color: Theme.card

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.divider
        }

        RowLayout {
            id: bannerRow
            anchors.fill: parent
            anchors.margins: Theme.spacingMedium
            spacing: Theme.spacingMedium
            AppIcon {
                name: "priority_high"
                size: Theme.iconMedium
                color: Theme.error
            }
            Label {
                objectName: "case_alert_banner_text"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: Theme.textPrimary
                text: caseBanner.alerts ? caseBanner.alerts.bannerText : ""
            }
            Button {
                objectName: "case_alert_banner_open"
                flat: true
                text: qsTrId("open")
                onClicked: caseBanner.alerts.openBannerCase()
            }
        }
    }

    // Another device of the user asks to verify this one: accept, compare the emoji, close.
    // A modal bottom sheet in every layout; only "Close" ends it.
    LazyPopup {
        id: verificationPopup
        host: window.contentItem
        component: Component {
            AppSheet {
                id: verificationDialog
                objectName: "verification_dialog"
                readonly property VerificationDialogState model: window.verificationModel
                placement: window.controller.bottomSheetPlacement(window.width, window.height)
                dismissible: false
                contentHeightWanted: verificationColumn.implicitHeight + 2 * Theme.spacingXLarge

                ScrollView {
                    id: verificationScroll
                    objectName: "verification_dialog_scroll"
                    anchors.fill: parent
                    contentWidth: availableWidth
                    clip: true

                    ColumnLayout {
                        id: verificationColumn
                        x: Theme.spacingXLarge
                        y: Theme.spacingXLarge
                        width: verificationScroll.availableWidth - 2 * Theme.spacingXLarge
                        spacing: 0
                        Label {
                            objectName: "verification_dialog_prompt"
                            Layout.fillWidth: true
                            visible: text !== ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            text: verificationDialog.model ? verificationDialog.model.promptText : ""
                        }
                        Item {
                            Layout.preferredHeight: Theme.spacingXLarge
                        }
                        VerificationView {
                            Layout.fillWidth: true
                            model: verificationDialog.model
                        }
                        Button {
                            objectName: "verification_dialog_close"
                            Layout.alignment: Qt.AlignRight
                            flat: true
                            text: qsTrId("close")
                            onClicked: {
                                window.controller.closeVerificationDialog(verificationDialog.model)
                                window.verificationModel = null
                                verificationDialog.close()
                            }
                        }
                    }
                }
            }
        }
    }

    // "Verify this device" of an account: by emoji, the recovery key, or starting over.
    LazyPopup {
        id: verifyDevicePage
        host: window.contentItem
        source: Qt.resolvedUrl("pages/VerifyDevicePage.qml")
        onCreated: (popup) => (popup as VerifyDevicePage).left.connect(
                       shown => window.controller.closeVerifyDevicePage(shown))
    }

    LazyPopup {
        id: loadingPopup
        host: window.contentItem
        component: Component {
            AppDialog {
                id: loadingDialog
                objectName: "app_loading_dialog"
                readonly property LoadingDialog model: window.loadingModel
                closePolicy: Popup.NoAutoClose

                ColumnLayout {
                    anchors.fill: parent
                    spacing: Theme.spacingLarge
                    RowLayout {
                        visible: loadingDialog.model ? !loadingDialog.model.failed : false
                        spacing: Theme.spacingLarge
                        ProgressBar {
                            objectName: "app_loading_dialog_progress"
                            Layout.preferredWidth: 48
                            indeterminate: loadingDialog.model ? !loadingDialog.model.determinate : false
                            value: loadingDialog.model ? loadingDialog.model.progress : 0
                        }
                        Label {
                            objectName: "app_loading_dialog_title"
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            maximumLineCount: 4
                            elide: Text.ElideRight
                            wrapMode: Text.Wrap
                            text: loadingDialog.model ? loadingDialog.model.title : ""
                        }
                    }
                    Label {
                        objectName: "app_loading_dialog_error"
                        textFormat: Text.PlainText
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
                        window.loadingModel = null
                        loadingDialog.close()
                    }
                }
            }
        }
    }

    // The current service message of any account; only the prompt closes it or the user
    // with its buttons (or the back action), never a tap outside.
    LazyPopup {
        id: serviceMessagePopup
        host: window.contentItem
        // Made when a service message is first shown.
        wanted: window.controller.serviceMessagePrompt !== null
                && window.controller.serviceMessagePrompt.dialogOpen
        component: Component {
            AppDialog {
                id: serviceMessageDialog
                objectName: "service_message_dialog"
                readonly property ServiceMessagePrompt prompt: window.controller.serviceMessagePrompt
                closePolicy: Popup.NoAutoClose
                visible: prompt !== null && prompt.dialogOpen

                ColumnLayout {
                    anchors.fill: parent
                    spacing: Theme.spacingMedium
                    visible: serviceMessageDialog.prompt !== null && serviceMessageDialog.prompt.hasMessage
                    Label {
                        objectName: "service_message_title"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        visible: text.length > 0
                        font.weight: Font.Bold
                        font.pixelSize: Theme.textHeadline
                        wrapMode: Text.Wrap
                        text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.title : ""
                    }
                    Label {
                        objectName: "service_message_account"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        visible: text.length > 0
                        color: Theme.textSecondary
                        wrapMode: Text.Wrap
                        text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.accountLine : ""
                    }
                    LoginApprovalCardView {
                        objectName: "service_message_approval"
                        Layout.fillWidth: true
                        visible: serviceMessageDialog.prompt !== null
                                 && serviceMessageDialog.prompt.kind === "loginApproval"
                        card: LoginApprovalCard {
                            prompt: serviceMessageDialog.prompt
                            onShortMessage: (text) => window.controller.showAppMessage(text)
                        }
                    }
                    TextEdit {
                        objectName: "service_message_code"
                        textFormat: TextEdit.PlainText
                        Layout.fillWidth: true
                        visible: text.length > 0
                        readOnly: true
                        selectByMouse: true
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: Theme.textCode
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                        text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.code : ""
                    }
                    Label {
                        objectName: "service_message_device"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        visible: text.length > 0
                        font.weight: Font.DemiBold
                        font.pixelSize: Theme.textTitle
                        wrapMode: Text.Wrap
                        text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.deviceName : ""
                    }
                    Label {
                        objectName: "service_message_detail"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        visible: text.length > 0
                        wrapMode: Text.Wrap
                        text: serviceMessageDialog.prompt ? serviceMessageDialog.prompt.detail : ""
                    }
                    Label {
                        objectName: "service_message_earlier"
                        textFormat: Text.PlainText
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
                            font.pixelSize: index > 0 ? Theme.textSmall : Theme.textBody
                            color: index > 0 ? Theme.textSecondary : Theme.textPrimary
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
        }
    }

    // Made when the switcher first opens; it opens and closes with its model after.
    LazyPopup {
        id: quickChatSwitcher
        host: window.contentItem
        source: Qt.resolvedUrl("QuickChatSwitcher.qml")
        properties: ({ scope: window.controller.shortcuts, avatarHelper: window.controller.avatar })
        wanted: window.controller.shortcuts !== null && window.controller.shortcuts.switcher !== null
    }

    // Links a Telegram account, from the settings or the new-chat page.
    LazyPopup {
        id: telegramLinkSheet
        host: window.contentItem
        source: Qt.resolvedUrl("pages/TelegramLinkSheet.qml")
        onCreated: (popup) => (popup as TelegramLinkSheet).placement = Qt.binding(
                       () => window.controller.sheetPlacement(window.width, window.height))
    }

    // The open-source licences over the About page: each library's Debian copyright text,
    // the program's own licence and "Source code".
    // A dialog in the wide layout, a bottom sheet otherwise, as the About page it opens from.
    LazyPopup {
        id: licencesPopup
        host: window.contentItem
        component: Component {
            AppSheet {
                id: licencesDialog
                objectName: "app_licences_dialog"
                readonly property AboutAppDialog model: window.aboutModel
                readonly property int textMaxHeight: 360
                readonly property int logoSize: 56
                placement: window.controller.sheetPlacement(window.width, window.height)
                contentHeightWanted: licencesColumn.implicitHeight + 2 * Theme.spacingLarge
                // Asked again at once when reopened while it still slides away.
                onAboutToHide: {
                    if (model)
                        model.hideLicences()
                }

                Connections {
                    target: licencesDialog.model
                    ignoreUnknownSignals: true
                    function onLicencesShownChanged() {
                        if (licencesDialog.model.licencesShown)
                            licencesDialog.open()
                        else
                            licencesDialog.close()
                    }
                }

                ColumnLayout {
                    id: licencesColumn
                    anchors.fill: parent
                    anchors.margins: Theme.spacingLarge
                    spacing: Theme.spacingMedium
                    Label {
                        objectName: "licences_title"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.weight: 600
                        font.pixelSize: Theme.textTitle
                        text: licencesDialog.model ? licencesDialog.model.licencesLabel : ""
                    }
                    Label {
                        textFormat: Text.PlainText
                        Layout.alignment: Qt.AlignHCenter
                        color: Theme.textSecondary
                        text: licencesDialog.model
                              ? licencesDialog.model.applicationName + " " + licencesDialog.model.versionText
                                + " · " + licencesDialog.model.legalText
                              : ""
                    }
                    // The application's icon: its logo over the link to its source code.
                    AppLogo {
                        objectName: "licences_logo"
                        Layout.alignment: Qt.AlignHCenter
                        size: licencesDialog.logoSize
                    }
                    Button {
                        id: sourceCodeButton
                        objectName: "about_source_code_link"
                        Layout.alignment: Qt.AlignHCenter
                        flat: true
                        text: licencesDialog.model ? licencesDialog.model.sourceCodeLabel : ""
                        contentItem: Row {
                            spacing: Theme.spacingSmall
                            AppIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "code"
                                size: Theme.iconSmall
                                color: sourceCodeButton.palette.buttonText
                            }
                            Label {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: sourceCodeButton.text
                                font: sourceCodeButton.font
                                color: sourceCodeButton.palette.buttonText
                            }
                        }
                        onClicked: licencesDialog.model.openSourceCode()
                    }
                    ScrollView {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredHeight: licencesDialog.textMaxHeight
                        clip: true
                        ListView {
                            objectName: "licences_list"
                            model: licencesDialog.model ? licencesDialog.model.licences : []
                            spacing: Theme.spacingMedium
                            delegate: ColumnLayout {
                                id: licenceEntry
                                required property openSourceLicence modelData
                                width: ListView.view ? ListView.view.width : 0
                                Label {
                                    textFormat: Text.PlainText
                                    font.weight: Font.DemiBold
                                    color: Theme.textPrimary
                                    text: licenceEntry.modelData.package
                                }
                                Label {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font.pixelSize: Theme.textCaption
                                    color: Theme.textSecondary
                                    text: licenceEntry.modelData.text
                                }
                            }
                        }
                    }
                    Button {
                        objectName: "licences_close"
                        Layout.alignment: Qt.AlignRight
                        flat: true
                        text: licencesDialog.model ? licencesDialog.model.closeLabel : ""
                        onClicked: licencesDialog.close()
                    }
                }
            }
        }
    }

    LazyPopup {
        id: aboutPopup
        host: window.contentItem
        component: Component {
            AppSheet {
                id: aboutDialog
                objectName: "app_about_dialog"
                readonly property AboutAppDialog model: window.aboutModel
                readonly property int logoSize: 88
                placement: window.controller.aboutSheetPlacement(window.width, window.height)
                contentHeightWanted: aboutColumn.implicitHeight + aboutColumn.anchors.topMargin
                                     + aboutColumn.anchors.bottomMargin

                onClosed: {
                    if (model)
                        model.close()
                    window.aboutModel = null
                }

                Flickable {
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: aboutDialog.contentHeightWanted
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    ScrollBar.vertical: ScrollBar {}
                    ColumnLayout {
                        id: aboutColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.leftMargin: Theme.spacingXLarge
                        anchors.rightMargin: Theme.spacingXLarge
                        anchors.topMargin: Theme.spacingLarge
                        anchors.bottomMargin: Theme.spacingXLarge
                        spacing: Theme.spacingMedium
                        // The title, and the way to close.
                        RowLayout {
                            Layout.fillWidth: true
                            Label {
                                objectName: "app_about_dialog_title"
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: Theme.textTitle
                                font.weight: Font.DemiBold
                                text: aboutDialog.model ? aboutDialog.model.titleLabel : ""
                            }
                            HeaderIconButton {
                                objectName: "app_about_dialog_close"
                                iconName: "close"
                                tip: aboutDialog.model ? aboutDialog.model.closeLabel : ""
                                onClicked: aboutDialog.close()
                            }
                        }
                        AppLogo {
                            objectName: "app_about_dialog_logo"
                            Layout.alignment: Qt.AlignHCenter
                            size: aboutDialog.logoSize
                        }
                        Label {
                            objectName: "app_about_dialog_name"
                            textFormat: Text.PlainText
                            Layout.alignment: Qt.AlignHCenter
                            font.weight: Font.Bold
                            font.pixelSize: Theme.textDisplay
                            text: aboutDialog.model ? aboutDialog.model.applicationName : ""
                        }
                        Label {
                            objectName: "about_version"
                            textFormat: Text.PlainText
                            Layout.alignment: Qt.AlignHCenter
                            color: Theme.textSecondary
                            text: aboutDialog.model ? aboutDialog.model.versionLine : ""
                        }
                        // The newer build on offer: its version, its update button and what it brings.
                        ColumnLayout {
                            id: aboutUpdate
                            objectName: "about_update_card"
                            readonly property UpdateView view: aboutDialog.model ? aboutDialog.model.update : null
                            visible: view !== null
                            Layout.fillWidth: true
                            Layout.topMargin: Theme.spacingXLarge
                            Layout.bottomMargin: Theme.spacingLarge
                            spacing: Theme.spacingMedium
                            Label {
                                objectName: "about_update_version"
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.weight: Font.Bold
                                text: aboutUpdate.view?.subtitle ?? ""
                            }
                            UpdateButton {
                                Layout.fillWidth: true
                                model: aboutUpdate.view?.button ?? null
                            }
                            Label {
                                objectName: "about_update_notes_heading"
                                visible: (aboutUpdate.view?.notesHeading ?? "") !== ""
                                Layout.topMargin: Theme.spacingSmall
                                textFormat: Text.PlainText
                                font.weight: Font.Bold
                                text: aboutUpdate.view?.notesHeading ?? ""
                            }
                            // The company's words: drawn as written.
                            Label {
                                objectName: "about_update_notes"
                                visible: (aboutUpdate.view?.notesHeading ?? "") !== ""
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.textSecondary
                                text: aboutUpdate.view?.notes ?? ""
                            }
                        }
                        // Where the app updates itself: a check, with a spinner while it runs.
                        SettingsTile {
                            objectName: "about_check_updates_button"
                            Layout.fillWidth: true
                            visible: aboutDialog.model ? aboutDialog.model.canCheckForUpdates : false
                            iconName: "system_update"
                            busy: aboutDialog.model ? aboutDialog.model.checking : false
                            hasAction: !busy
                            inPlaceAction: true
                            title: aboutDialog.model ? aboutDialog.model.checkForUpdatesLabel : ""
                            onActivated: aboutDialog.model.checkForUpdates()
                        }
                        SettingsSection {
                            Layout.topMargin: Theme.spacingSmall
                            SettingsTile {
                                objectName: "about_privacy_policy"
                                visible: aboutDialog.model ? aboutDialog.model.hasPrivacyPolicy : false
                                iconName: "privacy_tip"
                                title: aboutDialog.model ? aboutDialog.model.privacyPolicyLabel : ""
                                onActivated: aboutDialog.model.openPrivacyPolicy()
                            }
                            SettingsTile {
                                objectName: "about_licenses"
                                iconName: "description"
                                title: aboutDialog.model ? aboutDialog.model.licencesLabel : ""
                                onActivated: aboutDialog.model.showLicences()
                            }
                        }
                    }
                }

                Connections {
                    target: aboutDialog.model
                    ignoreUnknownSignals: true
                    function onClosed() {
                        window.aboutModel = null
                        aboutDialog.close()
                    }
                }
            }
        }
    }

    LazyPopup {
        id: incomingCallSheet
        host: window.contentItem
        source: Qt.resolvedUrl("IncomingCallSheet.qml")
        properties: ({ app: window.controller })
    }

    Connections {
        target: window.controller.incomingCalls
        function onIncomingCallSheetShown(sheet: IncomingCallSheetState) {
            (incomingCallSheet.popup() as IncomingCallSheet).show(sheet)
        }
    }

    OptionalUpdatePrompt {
        id: optionalUpdateDialog
        updates: window.controller.updates
    }

    Connections {
        target: window.controller
        function onAboutDialogShown(dialog: AboutAppDialog) {
            window.aboutModel = dialog
            // Its licences open over it.
            licencesPopup.popup()
            aboutPopup.popup().open()
        }
        function onAppMessageShown(text: string, durationMs: int) {
            messageBar.text = text
            messageTimer.interval = durationMs
            messageTimer.restart()
            messageBar.open()
        }
        function onAlertDialogShown(dialog: AlertDialog) {
            window.alertModel = dialog
            alertPopup.popup().open()
        }
        function onDisplayNameDialogShown(dialog: DisplayNameDialog) {
            window.displayNameModel = dialog
            displayNamePopup.popup().open()
        }
        function onVerificationDialogShown(dialog: VerificationDialogState) {
            if (window.verificationModel) {
                window.controller.closeVerificationDialog(window.verificationModel)
            }
            window.verificationModel = dialog
            verificationPopup.popup().open()
        }
        function onVerifyDevicePageShown(page: VerifyDevicePageState) {
            // A newer page for an account takes the place of the shown one.
            const verify = verifyDevicePage.popup() as VerifyDevicePage
            const shown = verify.model
            verify.model = page
            if (shown)
                window.controller.closeVerifyDevicePage(shown)
            verify.open()
        }
        function onVerifyDevicePageClosed(page: VerifyDevicePageState) {
            const verify = verifyDevicePage.made as VerifyDevicePage
            if (verify && verify.model === page)
                verify.close()
        }
        function onLoadingDialogShown(dialog: LoadingDialog) {
            window.loadingModel = dialog
            loadingPopup.popup().open()
        }
        function onTelegramLinkSheetShown(sheet: TelegramLoginController) {
            const shown = telegramLinkSheet.popup() as TelegramLinkSheet
            shown.controller = sheet
            shown.open()
        }
    }
}
