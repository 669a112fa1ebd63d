pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// "Add by phone" (byPhone) or "New account" over its form; a new account's ID and code are
// then shown once with Copy.
Dialog {
    id: dialog
    objectName: byPhone ? "admin_add_by_phone_dialog" : "admin_new_account_dialog"

    required property ChatApp app
    property bool byPhone: true
    property NewEmployeeForm form: app.createNewEmployeeForm(byPhone, dialog)
    property string loginId: ""
    property string code: ""
    property var chips: []
    readonly property bool showingCode: code.length > 0

    signal added()

    modal: true
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width : Theme.adminDialogMaxWidth, Theme.adminDialogMaxWidth)
    closePolicy: form && form.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
    title: showingCode ? qsTrId("adminIdAndCode")
                       : (byPhone ? qsTrId("adminAddByPhone") : qsTrId("adminNewAccount"))

    Connections {
        target: dialog.form
        function onCreated() {
            dialog.added()
            dialog.close()
        }
        function onIssued(userId, loginId, code, chips) {
            dialog.loginId = loginId
            dialog.code = code
            dialog.chips = chips
            dialog.added()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingSmall
        enabled: dialog.form !== null && !dialog.form.busy

        TextField {
            objectName: "employee_name_field"
            Layout.fillWidth: true
            visible: !dialog.showingCode
            placeholderText: dialog.byPhone ? qsTrId("adminFullName") : qsTrId("adminNameOptional")
            inputMethodHints: Qt.ImhNoPredictiveText
            onTextChanged: if (dialog.form) dialog.form.name = text
            onAccepted: if (!dialog.byPhone) dialog.form.submit()
        }
        Label {
            visible: dialog.form !== null && dialog.form.nameError.length > 0
            textFormat: Text.PlainText
            color: Theme.error
            text: dialog.form ? dialog.form.nameError : ""
        }
        TextField {
            objectName: "employee_phone_field"
            Layout.fillWidth: true
            visible: dialog.byPhone && !dialog.showingCode
            placeholderText: qsTrId("adminPhoneNumber")
            inputMethodHints: Qt.ImhDialableCharactersOnly
            onTextChanged: if (dialog.form) dialog.form.phone = text
        }
        Label {
            visible: dialog.form !== null && dialog.form.phoneError.length > 0
            textFormat: Text.PlainText
            color: Theme.error
            text: dialog.form ? dialog.form.phoneError : ""
        }
        TextField {
            objectName: "employee_username_field"
            Layout.fillWidth: true
            visible: dialog.byPhone && !dialog.showingCode
            placeholderText: qsTrId("adminUsername")
            onTextChanged: if (dialog.form) dialog.form.userName = text
        }
        Label {
            visible: dialog.form !== null && dialog.form.userNameError.length > 0
            textFormat: Text.PlainText
            color: Theme.error
            text: dialog.form ? dialog.form.userNameError : ""
        }
        Label {
            visible: !dialog.showingCode
            textFormat: Text.PlainText
            text: qsTrId("adminRoles")
        }
        RowLayout {
            visible: dialog.form !== null && dialog.form.adminOffered && !dialog.showingCode
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: qsTrId("adminAdmin")
            }
            Switch {
                objectName: "generate_role_admin"
                checked: dialog.form ? dialog.form.admin : false
                onToggled: dialog.form.admin = checked
            }
        }
        Repeater {
            // The team: none, case reporter or developer.
            model: [qsTrId("adminRoleCaseReporter"), qsTrId("adminRoleDeveloper")]
            delegate: RowLayout {
                id: teamRow
                required property string modelData
                required property int index
                visible: !dialog.showingCode
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: teamRow.modelData
                }
                Switch {
                    objectName: (dialog.byPhone ? "add_role_team_" : "generate_role_team_")
                                + teamRow.index
                    checked: dialog.form !== null && dialog.form.team === teamRow.index + 1
                    onToggled: dialog.form.team = checked ? teamRow.index + 1 : 0
                }
            }
        }
        RowLayout {
            visible: !dialog.showingCode
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                text: qsTrId("adminRoleLoginApprover")
            }
            Switch {
                objectName: dialog.byPhone ? "add_role_login_approver" : "generate_role_login_approver"
                checked: dialog.form ? dialog.form.loginApprover : false
                onToggled: dialog.form.loginApprover = checked
            }
        }
        Label {
            objectName: dialog.byPhone ? "employee_create_error" : "employee_generate_error"
            Layout.fillWidth: true
            visible: dialog.form !== null && dialog.form.errorText.length > 0 && !dialog.showingCode
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.error
            text: dialog.form ? dialog.form.errorText : ""
        }

        // The issued ID and code.
        Label {
            visible: dialog.showingCode
            textFormat: Text.PlainText
            text: qsTrId("adminId")
        }
        TextEdit {
            visible: dialog.showingCode
            readOnly: true
            selectByMouse: true
            textFormat: Text.PlainText
            color: Theme.textPrimary
            text: dialog.loginId
        }
        Flow {
            Layout.fillWidth: true
            visible: dialog.showingCode && dialog.chips.length > 0
            spacing: Theme.spacingSmall
            Repeater {
                model: dialog.chips
                delegate: LabelChip {
                    required property string modelData
                    text: modelData
                }
            }
        }
        Label {
            visible: dialog.showingCode
            textFormat: Text.PlainText
            text: qsTrId("adminCode")
        }
        TextEdit {
            visible: dialog.showingCode
            readOnly: true
            selectByMouse: true
            textFormat: Text.PlainText
            color: Theme.textPrimary
            text: dialog.code
        }
        Label {
            visible: dialog.showingCode
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: qsTrId("adminCodeShownOnce")
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                visible: !dialog.showingCode
                text: qsTrId("cancel")
                flat: true
                onClicked: dialog.close()
            }
            Button {
                objectName: dialog.showingCode ? "employee_credentials_copy"
                                               : (dialog.byPhone ? "employee_save_button"
                                                                 : "employee_generate_submit")
                highlighted: true
                text: dialog.showingCode ? qsTrId("adminCopy")
                                         : (dialog.byPhone ? qsTrId("adminSave")
                                                           : qsTrId("adminCreateAccount"))
                onClicked: dialog.showingCode ? dialog.form.copyCredentials(dialog.loginId, dialog.code)
                                              : dialog.form.submit()
            }
        }
    }
}
