pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The employee's team as three radios (general user, case reporter, developer), each with
// what it allows under it: the chosen one always, all of them with showAllDescriptions.
ColumnLayout {
    id: picker

    // 0 general, 1 case reporter, 2 developer.
    property int value: 0
    // Off: the value shows but cannot be changed.
    property bool changeable: true
    property bool showAllDescriptions: false
    property bool animationsDisabled: AnimatedViews.animationsDisabled
    property string keyPrefix: "role_team"
    readonly property var names: ["general", "caseReporter", "developer"]

    signal chosen(int value)

    spacing: 0
    Layout.fillWidth: true

    Repeater {
        model: [
            { label: qsTrId("adminTeamGeneral"), description: qsTrId("adminTeamGeneralAllows") },
            { label: qsTrId("adminRoleCaseReporter"),
              description: qsTrId("adminRoleCaseReporterAllows") },
            { label: qsTrId("adminRoleDeveloper"), description: qsTrId("adminRoleDeveloperAllows") }
        ]
        delegate: RoleOptionRow {
            id: option
            required property var modelData
            required property int index
            description: modelData.description
            expanded: picker.showAllDescriptions || picker.value === index
            animationsDisabled: picker.animationsDisabled

            RadioButton {
                objectName: picker.keyPrefix + "_" + picker.names[option.index]
                width: parent.width
                // The value comes from the employee's roles; a click only asks for the change.
                checkable: false
                enabled: picker.changeable
                checked: picker.value === option.index
                text: option.modelData.label
                onClicked: if (option.index !== picker.value) picker.chosen(option.index)
            }
        }
    }
}
