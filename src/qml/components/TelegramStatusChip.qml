import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The state of a Telegram account: a text in its role's colour, after a small dot unless the
// state has none.
RowLayout {
    id: chip
    property string text: ""
    property bool dot: false
    // "success", "primary", "error", or "" for the secondary text colour.
    property string role: ""
    // The widest it grows; the text wraps and then ends in an ellipsis.
    property real maximumWidth: Infinity
    readonly property int dotSize: 7
    readonly property color tint: role === "success" ? Theme.positive
        : role === "primary" ? Theme.primary
        : role === "error" ? Theme.error : Theme.textSecondary
    spacing: Theme.spacingCompact
    Rectangle {
        objectName: "telegram_status_dot"
        visible: chip.dot
        implicitWidth: chip.dotSize
        implicitHeight: chip.dotSize
        radius: width / 2
        color: chip.tint
    }
    Label {
        Layout.fillWidth: true
        Layout.maximumWidth: chip.maximumWidth - (chip.dot ? chip.dotSize + chip.spacing : 0)
        textFormat: Text.PlainText
        maximumLineCount: 2
        elide: Text.ElideRight
        wrapMode: Text.Wrap
        color: chip.tint
        text: chip.text
    }
}
