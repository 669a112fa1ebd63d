pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// "Manage system": the administration home page behind the area's gate. Approvers see the
// sign-in requests only; administrators also the reported messages, employees and roles.
Item {
    id: page
    objectName: "admin_home_page"

    required property ChatApp app
    property bool wide: true
    readonly property AdminConsoleGate gate: app.adminConsoleGate()
    readonly property AdminConsoleModel model: gate ? gate.model : null
    readonly property bool isAdmin: model !== null && model.isAdmin

    AdminPageFrame {
        anchors.fill: parent
        title: qsTrId("adminManageSystem")
        backRoute: "/rooms/settings"
        router: page.app.router
        wide: page.wide

        AdminGateStates {
            gate: page.gate
        }

        Flickable {
            anchors.fill: parent
            visible: page.gate !== null && page.gate.granted
            contentHeight: column.implicitHeight + Theme.spacingLarge
            clip: true

            Column {
                id: column
                width: parent.width
                topPadding: Theme.spacingMedium
                spacing: Theme.spacingMedium

                SettingsSection {
                    width: parent.width
                    wide: page.wide

                    SettingsTile {
                        objectName: "admin_requests_entry"
                        wide: page.wide
                        entryStyle: true
                        iconName: "how_to_reg"
                        title: qsTrId("adminSignInRequests")
                        trailingItem: AdminCountBadge {
                            count: page.gate ? page.gate.pendingSignInCount : 0
                        }
                        onActivated: page.app.router.go("/rooms/settings/admin/requests")
                    }
                    SettingsTile {
                        objectName: "admin_reports_entry"
                        visible: page.isAdmin
                        wide: page.wide
                        entryStyle: true
                        iconName: "flag"
                        title: qsTrId("adminReportedMessages")
                        trailingItem: AdminCountBadge {
                            count: page.gate ? page.gate.openReportCount : 0
                        }
                        onActivated: page.app.router.go("/rooms/settings/admin/reports")
                    }
                    SettingsTile {
                        objectName: "admin_employees_entry"
                        visible: page.isAdmin
                        wide: page.wide
                        entryStyle: true
                        iconName: "groups"
                        title: qsTrId("adminEmployees")
                        trailingText: page.model && !page.model.employeesLoading
                                      ? String(page.model.activeEmployeeCount) : ""
                        onActivated: page.app.router.go("/rooms/settings/admin/employees")
                    }
                    SettingsTile {
                        objectName: "admin_roles_entry"
                        visible: page.isAdmin
                        wide: page.wide
                        entryStyle: true
                        iconName: "badge"
                        title: qsTrId("adminRoles")
                        onActivated: page.app.router.go("/rooms/settings/admin/roles")
                    }
                }

                AdminErrorPanel {
                    objectName: "admin_home_sign_in_error"
                    width: parent.width
                    visible: page.model !== null && page.model.hasSignInError
                    onRetry: page.gate.reloadSignInRequests()
                }
                AdminErrorPanel {
                    objectName: "admin_home_employees_error"
                    width: parent.width
                    visible: page.isAdmin && page.model.hasEmployeesError
                    onRetry: page.gate.reloadEmployees()
                }
            }
        }
    }
}
