import QtQuick
import QtQuick.Controls
import ZaviVari

// The page's main action at its foot: a capsule filled with the primary colour, faded
// while it cannot be pressed, and a spinner in place of the label while its work runs.
Button {
    id: button

    property bool busy: false

    implicitHeight: Theme.controlSize + Theme.spacingSmall
    topPadding: Theme.spacingSmall
    bottomPadding: Theme.spacingSmall
    leftPadding: Theme.spacingLarge
    rightPadding: Theme.spacingLarge
    font.weight: Font.DemiBold
    Accessible.name: text

    background: Rectangle {
        objectName: "filled_button_fill"
        radius: height / 2
        color: !button.enabled && !button.busy ? Theme.tint(Theme.primary, Theme.TintMedium)
               : button.down ? Qt.darker(Theme.primary, 1.15)
               : button.hovered ? Qt.lighter(Theme.primary, 1.08)
               : Theme.primary
    }
    contentItem: Label {
        opacity: button.busy ? 0 : 1
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: Theme.onAccent
    }

    BusyIndicator {
        objectName: "filled_button_busy"
        anchors.centerIn: parent
        height: parent.availableHeight
        width: height
        visible: button.busy
        running: visible
    }
}
