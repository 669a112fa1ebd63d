import QtQuick
import QtQuick.Controls

// The back control of an info page.
AbstractButton {
    id: button

    required property var colors
    property string iconText: "‹"
    property string tooltip: ""
    // Runs on a press; none leaves the button off.
    property var callback: null

    implicitWidth: 40
    implicitHeight: 40
    enabled: callback !== null
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    ToolTip.visible: tooltip.length > 0 && hovered
    ToolTip.text: tooltip

    onClicked: {
        if (callback)
            callback()
    }

    background: Rectangle {
        radius: width / 2
        color: button.hovered ? button.colors.inputFill : "transparent"
    }
    contentItem: Text {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 26
        color: button.colors.textPrimary
        text: button.iconText
    }
}
