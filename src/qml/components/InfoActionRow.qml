import QtQuick
import QtQuick.Layouts

// Action buttons side by side with equal widths; nothing when there are none. Each
// button is a map: key, icon, label, action.
RowLayout {
    id: row

    required property var colors
    property var buttons: []

    visible: buttons.length > 0
    spacing: 8

    Repeater {
        model: row.buttons
        delegate: InfoActionButton {
            required property var modelData
            objectName: modelData.key || ""
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            colors: row.colors
            iconText: modelData.icon || ""
            label: modelData.label || ""
            callback: modelData.action || null
        }
    }
}
