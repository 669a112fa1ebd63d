pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// One employee for owners and admins: the record and the devices the employee is signed in
// on, each of which, or all, can be signed out.
Item {
    id: page
    objectName: "admin_employee_page"

    required property ChatApp app
    required property string userId
    property bool wide: true
    readonly property AdminConsoleGate gate: app.adminConsoleGate()
    property EmployeePageController controller: app.createEmployeePage(userId, page)
    property string pendingDeviceId: ""
    property bool showAllDescriptions: false

    Component.onCompleted: if (controller) controller.loadDevices()
    Component.onDestruction: if (controller) controller.dispose()

    Connections {
        target: page.controller
        function onErrorReported(text: string) {
            page.app.showAppMessage(text)
        }
    }

    Connections {
        target: page.controller
        function onMessageReported(text: string) {
            page.app.showAppMessage(text)
        }
        function onCodeIssued() {
            codeDialog.open()
        }
        function onOneTimeCodeIssued(code: string, text: string) {
            oneTimeDialog.code = code
            oneTimeDialog.text = text
            oneTimeDialog.open()
        }
    }

    ChatConfirmDialog {
        id: newCodeQuestion
        title: qsTrId("adminNewCode")
        message: page.controller ? qsTrId("adminNewCodeQuestion").arg(page.controller.row.displayName)
                                 : ""
        okLabel: qsTrId("adminNewCode")
        okObjectName: "employee_reset_code_confirm"
        cancelLabel: qsTrId("cancel")
        onConfirmed: page.controller.resetCode()
    }

    ChatConfirmDialog {
        id: deactivateQuestion
        title: qsTrId("adminDeactivateAccount")
        message: page.controller
                 ? qsTrId("adminDeactivateQuestion").arg(page.controller.row.displayName) : ""
        okLabel: qsTrId("adminDeactivateAccount")
        okObjectName: "employee_deactivate_confirm"
        cancelLabel: qsTrId("cancel")
        destructive: true
        onConfirmed: page.controller.deactivate()
    }

    // The ID and code "New code" issued: shown once, no "Delete this account".
    AppSheet {
        id: codeDialog
        objectName: "employee_code_dialog"
        placement: page.app.formSheetPlacement(windowWidth, windowHeight)
        y: dialog ? (windowHeight - height) / 2 : windowHeight - placement.bottomInset - height
        contentHeightWanted: codeColumn.implicitHeight + 2 * Theme.dialogPadding
        ColumnLayout {
            id: codeColumn
            anchors.fill: parent
            anchors.margins: Theme.dialogPadding
            spacing: Theme.spacingSmall
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                font.pixelSize: Theme.textHeadline
                font.weight: Font.DemiBold
                text: qsTrId("adminIdAndCode")
            }
            AdminIssuedCodeView {
                Layout.fillWidth: true
                app: page.app
                view: page.controller ? page.controller.issuedCode : null
            }
        }
    }

    Dialog {
        id: oneTimeDialog
        objectName: "employee_one_time_code_dialog"
        property string code: ""
        property string text: ""
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(Theme.adminDialogMaxWidth, page.width)
        title: qsTrId("adminOneTimeCode")
        ColumnLayout {
            anchors.fill: parent
            TextEdit {
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.textPrimary
                text: oneTimeDialog.text
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    flat: true
                    text: qsTrId("adminCopy")
                    onClicked: page.controller.copyCode(oneTimeDialog.code)
                }
                Button {
                    highlighted: true
                    text: qsTrId("adminDone")
                    onClicked: oneTimeDialog.close()
                }
            }
        }
    }

    ChatConfirmDialog {
        id: logoutDialog
        title: qsTrId("adminSignOut")
        okLabel: qsTrId("adminSignOut")
        okObjectName: "session_logout_confirm"
        cancelLabel: qsTrId("cancel")
        onConfirmed: page.controller.logout(page.pendingDeviceId)
    }

    AdminPageFrame {
        anchors.fill: parent
        title: gateStates.gateClosed ? gateStates.closedTitle
                                     : page.controller && page.controller.found
                                       ? page.controller.row.displayName : qsTrId("adminEmployees")
        backRoute: gateStates.gateClosed ? gateStates.closedBackRoute
                                         : "/rooms/settings/admin/employees"
        router: page.app.router
        wide: page.wide

        AdminGateStates {
            id: gateStates
            gate: page.gate
            allowed: page.controller !== null && page.controller.allowed
        }

        // An employee the list does not hold (yet).
        BusyIndicator {
            anchors.centerIn: parent
            visible: page.controller !== null && page.controller.allowed
                     && !page.controller.found && page.gate !== null && page.gate.model !== null
                     && page.gate.model.employeesLoading
            running: visible
        }
        AdminErrorPanel {
            objectName: "employee_not_found"
            anchors.centerIn: parent
            width: parent.width
            visible: page.controller !== null && page.controller.allowed
                     && !page.controller.found && page.gate !== null && page.gate.model !== null
                     && !page.gate.model.employeesLoading
            onRetry: page.controller.reloadEmployees()
        }

        Flickable {
            id: flick
            anchors.fill: parent
            visible: page.controller !== null && page.controller.allowed
                     && page.controller.found
            contentHeight: column.implicitHeight
            clip: true

            Column {
                id: column
                width: flick.width
                spacing: Theme.spacingMedium

                ProgressBar {
                    width: column.width
                    visible: page.controller !== null && page.controller.busy
                    indeterminate: true
                }

                // The header: avatar, name, ID, phone, last seen, devices and the flag.
                ColumnLayout {
                    objectName: "employee_header"
                    width: column.width
                    spacing: Theme.spacingTiny
                    InitialAvatar {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: Theme.spacingLarge
                        radiusSize: 40
                        initial: page.controller ? page.controller.row.initial : ""
                    }
                    Repeater {
                        model: page.controller
                               ? [page.controller.row.displayName, page.controller.row.loginId,
                                  page.controller.row.phone, page.controller.row.lastLine,
                                  page.controller.deviceCountText]
                               : []
                        delegate: Label {
                            required property string modelData
                            required property int index
                            Layout.alignment: Qt.AlignHCenter
                            Layout.maximumWidth: column.width - 2 * Theme.spacingLarge
                            visible: modelData.length > 0
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            font.pixelSize: index === 0 ? Theme.textHeadline : Theme.textBody
                            font.weight: index === 0 ? Font.DemiBold : Font.Normal
                            color: index === 3 && page.controller.row.deactivated
                                   ? Theme.error
                                   : (index === 0 ? Theme.textPrimary : Theme.textSecondary)
                            text: modelData
                        }
                    }
                    LabelChip {
                        Layout.alignment: Qt.AlignHCenter
                        visible: text.length > 0
                        text: page.controller ? page.controller.statusChip : ""
                    }
                }

                SettingsSection {
                    objectName: "employee_roles_section"
                    width: column.width
                    wide: page.wide
                    title: qsTrId("adminRoles")
                    footer: page.controller && page.controller.viewerIsOwner
                            ? qsTrId("adminRolesFooter") : ""

                    RoleDetailsToggle {
                        value: page.showAllDescriptions
                        onChangeRequested: value => page.showAllDescriptions = value
                    }
                    RowLayout {
                        width: column.width
                        visible: page.controller !== null && page.controller.viewerIsOwner
                                 && page.controller.isOwner
                        Label {
                            Layout.fillWidth: true
                            Layout.margins: Theme.spacingMedium
                            textFormat: Text.PlainText
                            text: qsTrId("adminAdmin")
                        }
                        LabelChip {
                            Layout.rightMargin: Theme.spacingMedium
                            text: qsTrId("adminOwner")
                        }
                    }
                    RoleOptionRow {
                        width: column.width
                        visible: page.controller !== null && page.controller.showAdminSwitch
                        description: qsTrId("adminAdminAllows")
                        expanded: page.showAllDescriptions
                                  || (page.controller !== null && page.controller.isAdmin)
                        AppSwitch {
                            objectName: "role_admin"
                            width: parent.width
                            text: qsTrId("adminAdmin")
                            enabled: page.controller !== null && !page.controller.busy
                                     && !page.controller.row.deactivated
                            checked: page.controller !== null && page.controller.isAdmin
                            onToggled: {
                                const wanted = checked
                                checked = Qt.binding(() => page.controller !== null
                                                           && page.controller.isAdmin)
                                page.controller.changeAdmin(wanted)
                            }
                        }
                    }
                    RoleTeamPicker {
                        width: column.width
                        keyPrefix: "role_team"
                        value: page.controller ? page.controller.team : 0
                        changeable: page.controller !== null && page.controller.canManage
                                    && !page.controller.busy
                        showAllDescriptions: page.showAllDescriptions
                        onChosen: team => page.controller.changeTeam(team)
                    }
                    RoleOptionRow {
                        width: column.width
                        description: qsTrId("adminRoleLoginApproverAllows")
                        expanded: page.showAllDescriptions
                                  || (page.controller !== null && page.controller.loginApprover)
                        AppSwitch {
                            objectName: "role_login_approver"
                            width: parent.width
                            text: qsTrId("adminRoleLoginApprover")
                            enabled: page.controller !== null && page.controller.canManage
                                     && !page.controller.busy
                            checked: page.controller !== null && page.controller.loginApprover
                            onToggled: {
                                const wanted = checked
                                checked = Qt.binding(() => page.controller !== null
                                                           && page.controller.loginApprover)
                                page.controller.changeLoginApprover(wanted)
                            }
                        }
                    }
                }

                SettingsSection {
                    objectName: "employee_devices_section"
                    width: column.width
                    visible: page.controller !== null && page.controller.showDevices
                    wide: page.wide
                    title: qsTrId("adminActiveSessions")

                    Label {
                        visible: page.controller !== null && !page.controller.canManage
                        padding: Theme.spacingMedium
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        text: qsTrId("adminProtectedUser")
                    }
                    ProgressBar {
                        width: column.width
                        visible: page.controller !== null && page.controller.devicesLoading
                        indeterminate: true
                    }
                    AdminErrorPanel {
                        width: column.width
                        visible: page.controller !== null
                                 && page.controller.devicesErrorText.length > 0
                        text: page.controller ? page.controller.devicesErrorText : ""
                        onRetry: page.controller.loadDevices()
                    }
                    Repeater {
                        model: page.controller ? page.controller.devices : []
                        delegate: Item {
                            id: deviceRow
                            required property employeeDeviceRow modelData
                            width: column.width
                            implicitHeight: deviceInfo.implicitHeight + 2 * Theme.spacingMedium
                            ColumnLayout {
                                id: deviceInfo
                                anchors.left: parent.left
                                anchors.right: deviceLogout.left
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.margins: Theme.spacingMedium
                                Label {
                                    textFormat: Text.PlainText
                                    font.weight: Font.DemiBold
                                    text: deviceRow.modelData.name
                                }
                                Label {
                                    visible: text.length > 0
                                    textFormat: Text.PlainText
                                    color: Theme.textSecondary
                                    text: deviceRow.modelData.lastSeen
                                }
                                Label {
                                    visible: text.length > 0
                                    textFormat: Text.PlainText
                                    color: Theme.textSecondary
                                    text: deviceRow.modelData.ip
                                }
                            }
                            Button {
                                id: deviceLogout
                                objectName: "session_logout_" + deviceRow.modelData.deviceId
                                anchors.right: parent.right
                                anchors.rightMargin: Theme.spacingSmall
                                anchors.verticalCenter: parent.verticalCenter
                                enabled: !page.controller.busy
                                flat: true
                                text: qsTrId("adminSignOut")
                                contentItem: RowLayout {
                                    spacing: Theme.spacingXSmall
                                    AppIcon {
                                        name: "logout"
                                        size: Theme.iconSmall
                                        color: deviceLogout.enabled ? Theme.accent : Theme.textSecondary
                                    }
                                    Label {
                                        textFormat: Text.PlainText
                                        color: deviceLogout.enabled ? Theme.accent : Theme.textSecondary
                                        text: deviceLogout.text
                                    }
                                }
                                onClicked: {
                                    page.pendingDeviceId = deviceRow.modelData.deviceId
                                    logoutDialog.message = qsTrId("adminSignOutDevice")
                                        .arg(deviceRow.modelData.name)
                                    logoutDialog.open()
                                }
                            }
                        }
                    }
                    Label {
                        objectName: "employee_no_devices"
                        visible: page.controller !== null && page.controller.noDevices
                        padding: Theme.spacingMedium
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        text: qsTrId("adminNoDevicesFound")
                    }
                    Button {
                        objectName: "session_logout_all"
                        visible: page.controller !== null && page.controller.devices.length > 0
                        enabled: page.controller !== null && !page.controller.busy
                        text: qsTrId("adminSignOutAllDevices")
                        onClicked: {
                            page.pendingDeviceId = ""
                            logoutDialog.message = qsTrId("adminSignOutAllDevicesOf")
                                .arg(page.controller.row.displayName)
                            logoutDialog.open()
                        }
                    }
                }

                SettingsSection {
                    objectName: "employee_actions_section"
                    width: column.width
                    wide: page.wide
                    visible: page.controller !== null && page.controller.canManage

                    Repeater {
                        model: page.controller
                               ? [{ key: "employee_reset_code", icon: "key",
                                    label: qsTrId("adminNewCode"),
                                    shown: page.controller.showNewCode, enabled: true,
                                    danger: false },
                                  { key: "employee_one_time_code", icon: "key",
                                    label: qsTrId("adminOneTimeCode"), shown: true,
                                    enabled: page.controller.oneTimeCodeEnabled, danger: false },
                                  { key: "employee_deactivate", icon: "person_off",
                                    label: qsTrId("adminDeactivateAccount"),
                                    shown: page.controller.showDeactivate, enabled: true,
                                    danger: true }]
                               : []
                        delegate: ItemDelegate {
                            id: action
                            required property var modelData
                            objectName: modelData.key
                            width: column.width
                            visible: modelData.shown
                            enabled: modelData.enabled && !page.controller.busy
                            contentItem: RowLayout {
                                spacing: Theme.spacingMedium
                                AppIcon {
                                    name: action.modelData.icon
                                    color: action.modelData.danger ? Theme.error : Theme.textPrimary
                                }
                                Label {
                                    Layout.fillWidth: true
                                    textFormat: Text.PlainText
                                    color: action.modelData.danger ? Theme.error : Theme.textPrimary
                                    text: action.modelData.label
                                }
                            }
                            onClicked: {
                                if (modelData.key === "employee_reset_code")
                                    newCodeQuestion.ask()
                                else if (modelData.key === "employee_one_time_code")
                                    page.controller.createOneTimeCode()
                                else
                                    deactivateQuestion.ask()
                            }
                        }
                    }
                }
            }
        }
    }
}
