pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// One employee row of the administration lists, tappable as a whole.
ItemDelegate {
    id: tile

    required property employeeRow employee
    // Shown at the end of the row (an action on the employee).
    property Item trailingItem: null
    readonly property int avatarRadius: 22
    readonly property int chipSpacing: 4

    objectName: "employee_tile_" + employee.userId
    width: ListView.view ? ListView.view.width : implicitWidth
    padding: Theme.spacingMedium

    contentItem: RowLayout {
        spacing: Theme.spacingMedium

        InitialAvatar {
            Layout.alignment: Qt.AlignTop
            initial: tile.employee.initial
            radiusSize: tile.avatarRadius
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingTiny

            Label {
                Layout.fillWidth: true
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                text: tile.employee.displayName
            }
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                color: Theme.textSecondary
                text: tile.employee.loginId
            }
            Label {
                Layout.fillWidth: true
                visible: tile.employee.phone.length > 0
                textFormat: Text.PlainText
                color: Theme.textSecondary
                text: tile.employee.phone
            }
            Flow {
                Layout.fillWidth: true
                Layout.topMargin: tile.chipSpacing
                Layout.bottomMargin: tile.chipSpacing
                visible: tile.employee.chips.length > 0
                spacing: tile.chipSpacing
                Repeater {
                    model: tile.employee.chips
                    delegate: LabelChip {
                        required property string modelData
                        text: modelData
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                visible: tile.employee.lastLine.length > 0
                textFormat: Text.PlainText
                color: tile.employee.deactivated ? Theme.error : Theme.textSecondary
                text: tile.employee.lastLine
            }
        }

        Item {
            objectName: "employee_tile_trailing"
            visible: tile.trailingItem !== null
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: tile.trailingItem ? tile.trailingItem.implicitWidth : 0
            Layout.preferredHeight: tile.trailingItem ? tile.trailingItem.implicitHeight : 0
            children: tile.trailingItem ? [tile.trailingItem] : []
        }
    }
}
