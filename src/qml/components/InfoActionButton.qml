import QtQuick
import QtQuick.Controls

// An icon over its label on a card; faded and not enabled without an action.
AbstractButton {
    id: button

    required property var colors
    property string iconText: ""
    property string label: ""
    // Runs on a press; none leaves the button off.
    property var callback: null

    implicitHeight: 72
    enabled: callback !== null
    opacity: enabled ? 1.0 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: label

    onClicked: {
        if (callback)
            callback()
    }

    background: Rectangle {
        radius: 14
        color: button.colors.card
    }
    contentItem: Column {
        spacing: 4
        topPadding: 10
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            font.pixelSize: 24
            color: button.colors.accent
            text: button.iconText
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            font.weight: 500
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            color: button.colors.textPrimary
            text: button.label
        }
    }
}
