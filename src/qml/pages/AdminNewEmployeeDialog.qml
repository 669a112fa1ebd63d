pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// "Add by phone" (byPhone) or "New account" over its form, as a dialog in the wide layout
// and a bottom sheet above the keyboard otherwise; a new account's ID and code are then
// shown once with Copy and "Delete this account".
AppSheet {
    id: dialog
    objectName: byPhone ? "admin_add_by_phone_dialog" : "admin_new_account_dialog"

    required property ChatApp app
    property bool byPhone: true
    property NewEmployeeForm form: app.createNewEmployeeForm(byPhone, dialog)
    readonly property bool showingCode: form !== null && form.issuedCode !== null
    readonly property bool busy: form !== null && form.busy
    property bool showAllDescriptions: false
    readonly property int progressSize: 18

    signal added()

    placement: app.formSheetPlacement(windowWidth, windowHeight)
    y: dialog.dialog ? (windowHeight - height) / 2 : windowHeight - placement.bottomInset - height
    dismissible: !busy
    contentHeightWanted: content.implicitHeight + 2 * Theme.dialogPadding

    function submit() {
        if (form && !form.busy && !showingCode)
            form.submit()
    }

    Connections {
        target: dialog.form
        function onCreated() {
            dialog.added()
            dialog.close()
        }
        function onIssued() {
            dialog.added()
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight + 2 * Theme.dialogPadding
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        FocusScope {
            width: parent.width
            height: content.implicitHeight + 2 * Theme.dialogPadding
            focus: true
            // The new account's form sends on Enter from anywhere; Escape closes while idle.
            Keys.onReturnPressed: if (!dialog.byPhone) dialog.submit()
            Keys.onEnterPressed: if (!dialog.byPhone) dialog.submit()
            Keys.onEscapePressed: if (!dialog.busy) dialog.close()

            ColumnLayout {
                id: content
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: Theme.dialogPadding
                spacing: Theme.spacingSmall

                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.textHeadline
                    font.weight: Font.DemiBold
                    text: dialog.showingCode ? qsTrId("adminIdAndCode")
                                             : (dialog.byPhone ? qsTrId("adminAddByPhone")
                                                               : qsTrId("adminNewAccount"))
                }

                AdminIssuedCodeView {
                    Layout.fillWidth: true
                    visible: dialog.showingCode
                    app: dialog.app
                    view: dialog.form ? dialog.form.issuedCode : null
                    onFinished: {
                        dialog.added()
                        dialog.close()
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    visible: !dialog.showingCode
                    enabled: !dialog.busy
                    spacing: Theme.spacingSmall

                    TextField {
                        id: nameField
                        objectName: "employee_name_field"
                        Layout.fillWidth: true
                        focus: true
                        placeholderText: dialog.byPhone ? qsTrId("adminFullName")
                                                        : qsTrId("adminNameOptional")
                        // A name: the keyboard starts it with capitals (Qt has no hint for
                        // each word; this one keeps the automatic capital and asks for more).
                        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhPreferUppercase
                        onTextChanged: if (dialog.form) dialog.form.name = text
                        // Next field by phone; the new account's only field sends.
                        Keys.onReturnPressed: dialog.byPhone ? phoneField.forceActiveFocus()
                                                             : dialog.submit()
                        Keys.onEnterPressed: dialog.byPhone ? phoneField.forceActiveFocus()
                                                            : dialog.submit()
                    }
                    Label {
                        visible: dialog.form !== null && dialog.form.nameError.length > 0
                        textFormat: Text.PlainText
                        color: Theme.error
                        text: dialog.form ? dialog.form.nameError : ""
                    }
                    TextField {
                        id: phoneField
                        objectName: "employee_phone_field"
                        Layout.fillWidth: true
                        visible: dialog.byPhone
                        placeholderText: qsTrId("adminPhoneNumber")
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        onTextChanged: if (dialog.form) dialog.form.phone = text
                        Keys.onReturnPressed: userNameField.forceActiveFocus()
                        Keys.onEnterPressed: userNameField.forceActiveFocus()
                    }
                    Label {
                        visible: dialog.form !== null && dialog.form.phoneError.length > 0
                        textFormat: Text.PlainText
                        color: Theme.error
                        text: dialog.form ? dialog.form.phoneError : ""
                    }
                    TextField {
                        id: userNameField
                        objectName: "employee_username_field"
                        Layout.fillWidth: true
                        visible: dialog.byPhone
                        placeholderText: qsTrId("adminUsername")
                        onTextChanged: if (dialog.form) dialog.form.userName = text
                        Keys.onReturnPressed: dialog.submit()
                        Keys.onEnterPressed: dialog.submit()
                    }
                    Label {
                        visible: dialog.form !== null && dialog.form.userNameError.length > 0
                        textFormat: Text.PlainText
                        color: Theme.error
                        text: dialog.form ? dialog.form.userNameError : ""
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            font.weight: Font.DemiBold
                            text: qsTrId("adminRoles")
                        }
                        RoleDetailsToggle {
                            value: dialog.showAllDescriptions
                            onChangeRequested: value => dialog.showAllDescriptions = value
                        }
                    }
                    RoleOptionRow {
                        visible: dialog.form !== null && dialog.form.adminOffered
                        description: qsTrId("adminAdminAllows")
                        expanded: dialog.showAllDescriptions
                                  || (dialog.form !== null && dialog.form.admin)
                        AppSwitch {
                            objectName: "generate_role_admin"
                            width: parent.width
                            text: qsTrId("adminAdmin")
                            checked: dialog.form ? dialog.form.admin : false
                            onToggled: dialog.form.admin = checked
                        }
                    }
                    RoleTeamPicker {
                        keyPrefix: dialog.byPhone ? "add_role_team" : "generate_role_team"
                        value: dialog.form ? dialog.form.team : 0
                        showAllDescriptions: dialog.showAllDescriptions
                        onChosen: team => dialog.form.team = team
                    }
                    RoleOptionRow {
                        description: qsTrId("adminRoleLoginApproverAllows")
                        expanded: dialog.showAllDescriptions
                                  || (dialog.form !== null && dialog.form.loginApprover)
                        AppSwitch {
                            objectName: dialog.byPhone ? "add_role_login_approver"
                                                       : "generate_role_login_approver"
                            width: parent.width
                            text: qsTrId("adminRoleLoginApprover")
                            checked: dialog.form ? dialog.form.loginApprover : false
                            onToggled: dialog.form.loginApprover = checked
                        }
                    }
                    Label {
                        objectName: dialog.byPhone ? "employee_create_error" : "employee_generate_error"
                        Layout.fillWidth: true
                        visible: dialog.form !== null && dialog.form.errorText.length > 0
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        color: Theme.error
                        text: dialog.form ? dialog.form.errorText : ""
                    }
                    RowLayout {
                        Layout.alignment: Qt.AlignRight
                        Button {
                            text: qsTrId("cancel")
                            flat: true
                            onClicked: dialog.close()
                        }
                        Button {
                            id: submitButton
                            objectName: dialog.byPhone ? "employee_save_button"
                                                       : "employee_generate_submit"
                            highlighted: true
                            // While the account is made, a progress circle in place of the label.
                            readonly property bool creating: dialog.busy && !dialog.byPhone
                            text: creating ? "" : (dialog.byPhone ? qsTrId("adminSave")
                                                                  : qsTrId("adminCreateAccount"))
                            BusyIndicator {
                                anchors.centerIn: parent
                                width: dialog.progressSize
                                height: dialog.progressSize
                                padding: 0
                                visible: submitButton.creating
                                running: visible
                            }
                            onClicked: dialog.submit()
                        }
                    }
                }
            }
        }
    }
}
