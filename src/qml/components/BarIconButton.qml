import QtQuick
import QtQuick.Controls

// The top bar's icon button: a circle with only its icon, a pill when it has a label.
AbstractButton {
    id: button

    required property var colors
    property string iconText: ""
    property string label: ""
    property string tooltip: ""
    // Runs on a press; none leaves the button off.
    property var callback: null

    readonly property bool hasLabel: label.length > 0
    // Named by its label, else its tooltip; without either it has no name.
    readonly property string accessibleName: hasLabel ? label : tooltip

    implicitHeight: 44
    implicitWidth: hasLabel ? content.implicitWidth + 32 : 44
    leftPadding: hasLabel ? 16 : 0
    rightPadding: hasLabel ? 16 : 0
    enabled: callback !== null
    hoverEnabled: true

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    ToolTip.visible: tooltip.length > 0 && hovered
    ToolTip.text: tooltip

    onClicked: {
        if (callback)
            callback()
    }

    background: Rectangle {
        radius: height / 2
        color: button.hovered ? button.colors.inputFill : "transparent"
    }

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            Text {
                visible: button.iconText.length > 0
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 22
                color: button.colors.textPrimary
                text: button.iconText
            }
            Text {
                visible: button.hasLabel
                anchors.verticalCenter: parent.verticalCenter
                font.weight: 500
                color: button.colors.textPrimary
                text: button.label
            }
        }
    }
}
