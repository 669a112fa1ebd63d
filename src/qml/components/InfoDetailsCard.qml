import QtQuick

// A card of copyable details; nothing when it has no rows. Each row is a map: key,
// label, value, copy (the copy action).
Rectangle {
    id: card

    required property var colors
    required property var strings
    property var rows: []

    visible: rows.length > 0
    radius: 16
    color: colors.card
    implicitHeight: column.implicitHeight
    clip: true

    Column {
        id: column
        width: card.width
        Repeater {
            model: card.rows
            delegate: Column {
                required property var modelData
                required property int index
                width: column.width
                Rectangle {
                    visible: parent.index > 0
                    x: 16
                    width: parent.width - 16
                    height: 1
                    color: card.colors.divider
                }
                InfoDetailsRow {
                    objectName: parent.modelData.key || ""
                    width: parent.width
                    colors: card.colors
                    strings: card.strings
                    label: parent.modelData.label || ""
                    value: parent.modelData.value || ""
                    copyAction: parent.modelData.copy || null
                }
            }
        }
    }
}
