pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// A group of settings rows: the title above in upper case, the rows on a rounded card with
// dividers between them, the footer below.
ColumnLayout {
    id: section

    property string title: ""
    property string footer: ""
    property bool wide: true
    // The rows, one under the other; every row after the first gets a divider above it.
    default property alias rows: card.data
    property int dividerIndent: 58
    readonly property real dividerThickness: 0.5
    readonly property real titleLetterSpacing: 0.6

    // A section spans the page's list.
    Layout.fillWidth: true
    spacing: Theme.spacingSmall

    Label {
        objectName: "settings_section_title"
        visible: section.title !== ""
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingLarge
        textFormat: Text.PlainText
        font.capitalization: Font.AllUppercase
        font.weight: Font.DemiBold
        font.letterSpacing: section.titleLetterSpacing
        font.pixelSize: Theme.textCaption
        color: Theme.textSecondary
        text: section.title
    }

    Rectangle {
        id: cardFrame
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight
        radius: section.wide ? Theme.radiusLarge : 26
        color: Theme.card
        clip: true

        // As wide as the section, not the frame: a column places no row of width 0, and the
        // frame takes its height from the rows.
        Column {
            id: card
            width: section.width
            onChildrenChanged: section.layoutRows()
        }

        Repeater {
            model: Math.max(0, card.children.length - 1)
            delegate: Rectangle {
                required property int index
                readonly property Item below: card.children[index + 1] ?? null
                x: section.dividerIndent
                width: cardFrame.width - section.dividerIndent - Theme.spacingLarge
                height: section.dividerThickness
                y: below ? below.y : 0
                // The first row on the card has none.
                visible: below !== null && below.visible && below.height > 0 && below.y > 0
                color: Theme.divider
            }
        }
    }

    Label {
        objectName: "settings_section_footer"
        visible: section.footer !== ""
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacingLarge
        Layout.rightMargin: Theme.spacingLarge
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.textCaption
        color: Theme.textSecondary
        text: section.footer
    }

    // Rows fill the card's width.
    function layoutRows() {
        for (let i = 0; i < card.children.length; ++i)
            card.children[i].width = Qt.binding(() => card.width)
    }
}
