import QtQuick
import QtQuick.Controls

// A pill text button of an info page's bar.
AbstractButton {
    id: button

    required property var colors
    property string label: ""
    // Runs on a press; none leaves the button off.
    property var callback: null

    implicitHeight: Math.max(40, labelText.implicitHeight + 16)
    implicitWidth: labelText.implicitWidth + 32
    leftPadding: 16
    rightPadding: 16
    enabled: callback !== null
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: label

    onClicked: {
        if (callback)
            callback()
    }

    background: Rectangle {
        radius: height / 2
        color: button.hovered ? button.colors.inputFill : "transparent"
    }
    contentItem: Text {
        id: labelText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.weight: 600
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        color: button.colors.accent
        text: button.label
    }
}
