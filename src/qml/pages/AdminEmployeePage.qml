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

    Component.onCompleted: if (controller) controller.loadDevices()
    Component.onDestruction: if (controller) controller.dispose()

    Connections {
        target: page.controller
        function onErrorReported(text: string) {
            page.app.showAppMessage(text)
        }
    }

    ChatConfirmDialog {
        id: logoutDialog
        title: qsTrId("adminSignOut")
        okLabel: qsTrId("adminSignOut")
        cancelLabel: qsTrId("cancel")
        onConfirmed: page.controller.logout(page.pendingDeviceId)
    }

    AdminPageFrame {
        anchors.fill: parent
        title: page.controller && page.controller.found ? page.controller.row.displayName
                                                        : qsTrId("adminEmployees")
        backRoute: "/rooms/settings/admin/employees"
        router: page.app.router
        wide: page.wide

        Label {
            anchors.centerIn: parent
            visible: page.gate !== null && !page.gate.checking
                     && !(page.controller && page.controller.allowed)
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: qsTrId("adminOwnersAndAdminsOnly")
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

                EmployeeTile {
                    employee: page.controller.row
                    width: column.width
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
                        delegate: RowLayout {
                            id: deviceRow
                            required property employeeDeviceRow modelData
                            width: column.width
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.margins: Theme.spacingMedium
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
                                objectName: "session_logout_" + deviceRow.modelData.deviceId
                                flat: true
                                text: qsTrId("adminSignOut")
                                onClicked: {
                                    page.pendingDeviceId = deviceRow.modelData.deviceId
                                    logoutDialog.message = qsTrId("adminSignOutDevice")
                                        .arg(deviceRow.modelData.name)
                                    logoutDialog.open()
                                }
                            }
                        }
                    }
                    Button {
                        objectName: "session_logout_all"
                        visible: page.controller !== null && page.controller.devices.length > 0
                        text: qsTrId("adminSignOutAllDevices")
                        onClicked: {
                            page.pendingDeviceId = ""
                            logoutDialog.message = qsTrId("adminSignOutAllDevicesOf")
                                .arg(page.controller.row.displayName)
                            logoutDialog.open()
                        }
                    }
                }
            }
        }
    }
}
