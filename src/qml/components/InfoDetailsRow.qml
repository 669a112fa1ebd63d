import QtQuick
import QtQuick.Controls

// A label above its value, with a copy button at the right.
Item {
    id: detailsRow

    required property var colors
    required property var strings
    property string label: ""
    property string value: ""
    property Component valueComponent: null
    property var copyAction: null

    implicitHeight: Math.max(column.implicitHeight, 40) + 20

    Column {
        id: column
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: copyButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            font.pixelSize: 12
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: detailsRow.colors.textSecondary
            text: detailsRow.label
        }
        Text {
            visible: detailsRow.valueComponent === null
            width: parent.width
            wrapMode: Text.Wrap
            color: detailsRow.colors.textPrimary
            text: detailsRow.value
        }
        Loader {
            active: detailsRow.valueComponent !== null
            sourceComponent: detailsRow.valueComponent
        }
    }

    AbstractButton {
        id: copyButton
        objectName: "copy_button"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: 32
        implicitHeight: 32
        hoverEnabled: true
        enabled: detailsRow.copyAction !== null
        Accessible.role: Accessible.Button
        Accessible.name: detailsRow.strings.copy
        ToolTip.visible: hovered
        ToolTip.text: detailsRow.strings.copy
        onClicked: detailsRow.copyAction()
        contentItem: Text {
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 20
            color: detailsRow.colors.textSecondary
            text: "⧉"
        }
    }
}
