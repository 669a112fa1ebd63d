import QtQuick
import ZaviVari

// The quoted message at the top of a reply; tapping it jumps to that message.
Item {
    id: preview

    // The quote (MessageDisplay.item's reply).
    property messageReply reply
    property bool own: false
    property bool compactLight: false
    property real textScale: 1
    property color ownTextColor: Theme.textPrimary

    signal tapped(string eventId)

    readonly property color accent: compactLight && own ? Theme.accentStrong
                                  : own ? ownTextColor : Theme.accent
    readonly property color lineColor: compactLight ? Theme.textPrimary
                                     : own ? ownTextColor : Theme.textSecondary

    implicitHeight: box.implicitHeight
    implicitWidth: box.implicitWidth

    Rectangle {
        id: box
        width: preview.width
        implicitWidth: Math.max(name.implicitWidth, line.implicitWidth)
                       + Theme.quoteBarWidth + 2 * Theme.spacingRelaxed
        implicitHeight: name.implicitHeight + line.implicitHeight + 2 * Theme.spacingSmall
        radius: preview.compactLight ? Theme.radiusQuoteCompact : Theme.radiusField
        clip: true
        color: preview.compactLight ? Theme.tint(preview.accent, Theme.TintSoft)
             : preview.own ? Theme.tint(preview.ownTextColor, Theme.TintMedium)
             : Theme.backgroundAlt

        Rectangle {
            width: Theme.quoteBarWidth
            height: parent.height
            color: preview.accent
        }
        Column {
            x: Theme.quoteBarWidth + Theme.spacingRelaxed
            y: Theme.spacingSmall
            width: parent.width - Theme.quoteBarWidth - 2 * Theme.spacingRelaxed
            Text {
                id: name
                width: parent.width
                elide: Text.ElideRight
                font.weight: 600
                font.pixelSize: Math.round(Theme.textLabel * preview.textScale)
                textFormat: Text.PlainText
                color: preview.accent
                text: preview.reply.senderName
            }
            Text {
                id: line
                width: parent.width
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
                font.pixelSize: Math.round(Theme.textLabel * preview.textScale)
                textFormat: Text.PlainText
                color: preview.lineColor
                text: preview.reply.text
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: preview.tapped(preview.reply.eventId)
        }
    }
}
