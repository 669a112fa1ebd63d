pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// Each company role with what it allows and who holds it; administrators take a role away
// or give it to an employee chosen in the picker.
Item {
    id: page
    objectName: "admin_roles_page"

    required property ChatApp app
    property bool wide: true
    readonly property AdminConsoleGate gate: app.adminConsoleGate()
    property RolesPageController controller: app.createRolesPage(page)
    property string pickerRole: ""
    readonly property int pickerMaxWidth: 480
    readonly property real pickerHeightShare: 0.7

    Component.onDestruction: if (controller) controller.dispose()

    Connections {
        target: page.controller
        function onErrorReported(text: string) {
            page.app.showAppMessage(text)
        }
    }

    Dialog {
        id: picker
        objectName: "role_person_picker"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(page.pickerMaxWidth, page.width)
        height: page.height * page.pickerHeightShare
        standardButtons: Dialog.Cancel
        onOpened: search.text = ""

        ColumnLayout {
            anchors.fill: parent
            TextField {
                id: search
                objectName: "role_picker_search"
                Layout.fillWidth: true
                placeholderText: qsTrId("adminSearchNameOrPhone")
            }
            ListView {
                id: candidates
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: page.controller && picker.visible
                       ? page.controller.candidates(page.pickerRole, search.text) : []
                delegate: EmployeeTile {
                    required property employeeRow modelData
                    employee: modelData
                    onClicked: {
                        page.controller.setHolder(employee.userId, page.pickerRole, true)
                        picker.close()
                    }
                }
                Label {
                    anchors.centerIn: parent
                    visible: candidates.count === 0
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    text: qsTrId("adminZeroPeople")
                }
            }
        }
    }

    AdminPageFrame {
        anchors.fill: parent
        title: gateStates.gateClosed ? gateStates.closedTitle : qsTrId("adminRoles")
        backRoute: gateStates.gateClosed ? gateStates.closedBackRoute : "/rooms/settings/admin"
        router: page.app.router
        wide: page.wide

        AdminGateStates {
            id: gateStates
            gate: page.gate
            allowed: page.controller !== null && page.controller.allowed
        }

        Flickable {
            id: flick
            anchors.fill: parent
            visible: page.controller !== null && page.controller.allowed
            contentHeight: column.implicitHeight
            clip: true
            onDragEnded: if (atYBeginning && verticalOvershoot < 0) page.controller.reload()

            Column {
                id: column
                width: flick.width
                spacing: Theme.spacingMedium

                ProgressBar {
                    width: parent.width
                    visible: page.controller !== null && page.controller.loading
                    indeterminate: true
                }
                AdminErrorPanel {
                    width: parent.width
                    visible: page.controller !== null && page.controller.hasError
                    onRetry: page.controller.reload()
                }

                Repeater {
                    model: page.controller ? page.controller.groups : []
                    delegate: SettingsSection {
                        id: group
                        required property roleGroup modelData
                        objectName: "role_group_" + modelData.role
                        width: column.width
                        wide: page.wide
                        title: modelData.title
                        footer: modelData.countText

                        Item {
                            implicitHeight: allows.implicitHeight + 2 * Theme.spacingMedium
                            RoleDescriptionList {
                                id: allows
                                anchors.fill: parent
                                anchors.margins: Theme.spacingMedium
                                lines: group.modelData.description
                            }
                        }
                        Repeater {
                            model: group.modelData.holders
                            delegate: EmployeeTile {
                                id: holderTile
                                required property roleHolderRow modelData
                                width: column.width
                                employee: holderTile.modelData.employee
                                onClicked: page.controller.open(employee.userId)
                                trailingItem: ToolButton {
                                    objectName: "role_remove_" + holderTile.employee.userId
                                    enabled: holderTile.modelData.canRemove
                                    text: Theme.icon("remove_circle_outline")
                                    font.family: Theme.iconFamily
                                    ToolTip.text: qsTrId("adminRemoveRole")
                                    ToolTip.visible: hovered
                                    onClicked: page.controller.setHolder(
                                                   holderTile.employee.userId,
                                                   group.modelData.role, false)
                                }
                            }
                        }
                        SettingsTile {
                            objectName: "role_add_" + group.modelData.role
                            wide: page.wide
                            iconName: "add"
                            title: qsTrId("adminAddEmployee")
                            hasAction: page.controller !== null && !page.controller.loading
                            onActivated: {
                                page.pickerRole = group.modelData.role
                                picker.open()
                            }
                        }
                    }
                }
            }
        }
    }
}
