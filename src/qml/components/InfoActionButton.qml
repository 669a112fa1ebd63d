import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// One quick action of an information page's header: an icon over its label on a rounded
// card. Without an action (not enabled) it is drawn faded and cannot be pressed.
AbstractButton {
    id: button

    property string iconName: ""
    readonly property int cardRadius: 14
    readonly property real fadedOpacity: 0.4

    opacity: enabled ? 1 : fadedOpacity
    padding: Theme.spacingSmall
    Accessible.name: text

    background: Rectangle {
        radius: button.cardRadius
        color: button.down ? Theme.tint(Theme.primary, Theme.TintSoft)
                           : Theme.tint(Theme.primary, Theme.TintFaint)
    }
    contentItem: ColumnLayout {
        spacing: Theme.spacingXSmall
        AppIcon {
            Layout.alignment: Qt.AlignHCenter
            name: button.iconName
            color: Theme.primary
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: button.text
            textFormat: Text.PlainText
            font.weight: Font.Medium
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Theme.textSmall
            color: Theme.textPrimary
        }
    }
}
