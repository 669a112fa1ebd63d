pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The employees of the company for owners and admins: a search by name or phone, the switch
// for deactivated accounts, and one row per employee that opens the employee's page.
Item {
    id: page
    objectName: "admin_employees_page"

    required property ChatApp app
    property bool wide: true
    readonly property AdminConsoleGate gate: app.adminConsoleGate()
    property EmployeesPageController controller: app.createEmployeesPage(page)
    // An add-employee dialog is open.
    property bool adding: false

    Component.onCompleted: if (controller && gate && gate.granted) controller.load()
    Component.onDestruction: if (controller) controller.dispose()

    // Opens "Add by phone" or "New account". A phone account gets "Employee added"; either way the list loads again on close.
    function openNewEmployee(byPhone) {
        if (page.adding)
            return
        page.adding = true
        const dialog = newEmployeeDialog.createObject(page, { byPhone: byPhone })
        let added = false
        dialog.added.connect(() => { added = true })
        dialog.closed.connect(() => {
            if (added && byPhone)
                employeeAddedDialog.open()
            if (page.controller)
                page.controller.reloadAfterAdding()
            page.adding = false
            dialog.destroy()
        })
        dialog.open()
    }

    Dialog {
        id: employeeAddedDialog
        objectName: "employee_added_dialog"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(Theme.adminDialogMaxWidth, page.width)
        title: qsTrId("adminEmployeeAdded")
        ColumnLayout {
            anchors.fill: parent
            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: qsTrId("adminEmployeeAddedText")
            }
            Button {
                Layout.alignment: Qt.AlignRight
                highlighted: true
                text: qsTrId("adminDone")
                onClicked: employeeAddedDialog.close()
            }
        }
    }

    Component {
        id: newEmployeeDialog
        AdminNewEmployeeDialog {
            app: page.app
        }
    }

    Connections {
        target: page.gate
        function onAccessChanged() {
            if (page.controller && page.gate.granted)
                page.controller.load()
        }
    }

    AdminPageFrame {
        anchors.fill: parent
        title: gateStates.gateClosed ? gateStates.closedTitle : qsTrId("adminEmployees")
        backRoute: gateStates.gateClosed ? gateStates.closedBackRoute : "/rooms/settings/admin"
        router: page.app.router
        wide: page.wide
        actions: [
            HeaderIconButton {
                objectName: "employee_add_phone"
                visible: page.controller !== null && page.controller.allowed
                iconName: "phone"
                enabled: !page.adding
                tip: qsTrId("adminAddByPhone")
                onClicked: page.openNewEmployee(true)
            },
            HeaderIconButton {
                objectName: "employee_generate"
                visible: page.controller !== null && page.controller.allowed
                iconName: "person_add"
                enabled: !page.adding
                tip: qsTrId("adminAddEmployee")
                onClicked: page.openNewEmployee(false)
            }
        ]

        AdminGateStates {
            id: gateStates
            gate: page.gate
            allowed: page.controller !== null && page.controller.allowed
        }

        ColumnLayout {
            anchors.fill: parent
            visible: page.controller !== null && page.controller.allowed
            spacing: Theme.spacingSmall

            TextField {
                objectName: "employee_search_field"
                Layout.fillWidth: true
                Layout.margins: Theme.spacingMedium
                placeholderText: qsTrId("adminSearchNameOrPhone")
                onTextChanged: if (page.controller) page.controller.query = text
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingMedium
                Layout.rightMargin: Theme.spacingMedium
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: qsTrId("adminDeactivated")
                }
                AppSwitch {
                    objectName: "employee_include_deactivated"
                    checked: page.controller ? page.controller.includeDeactivated : false
                    onToggled: page.controller.includeDeactivated = checked
                }
            }

            ProgressBar {
                Layout.fillWidth: true
                visible: page.controller !== null && page.controller.loading
                indeterminate: true
            }

            AdminErrorPanel {
                Layout.fillWidth: true
                visible: page.controller !== null && page.controller.errorText.length > 0
                text: page.controller ? page.controller.errorText : ""
                onRetry: page.controller.load()
            }

            ListView {
                id: list
                objectName: "admin_employees_list"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: page.controller ? page.controller.rows : []
                delegate: EmployeeTile {
                    required property employeeRow modelData
                    employee: modelData
                    onClicked: page.controller.open(employee.userId)
                }
                // Pulling the list down loads again.
                onDragEnded: if (atYBeginning && verticalOvershoot < 0) page.controller.load()

                Label {
                    objectName: "admin_employees_none"
                    anchors.centerIn: parent
                    visible: list.count === 0 && page.controller !== null
                             && !page.controller.loading
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    text: qsTrId("adminZeroPeople")
                }
            }
        }
    }
}
