pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// A message text as the message display drew it, with the time badge tucked into the end
// of its last line.
Item {
    id: view

    property MessageDisplay display: null
    property string eventId: ""
    property string richText: ""
    // The Material icon in front of the text, "" for none.
    property string icon: ""
    // The text is shown as it is (no markup), as for texts made of names.
    property bool plain: false
    property bool collapsible: false
    property int maxLines: 0
    property real maxWidth: 300
    // The time badge (MessageDisplay.item's badge), drawn when shown.
    property bool badgeShown: false
    property messageBadge badgeData
    property color badgeColor: Theme.textSecondary
    property color linkColor: Theme.accent
    property string showMoreText: ""
    property string showLessText: ""
    // 2.5 for a text the chat page draws enlarged.
    property real fontScale: 1

    signal failedTapped()

    property bool expanded: false
    readonly property bool hasBadge: badgeShown
    // Room kept free at the end of the last line: no-break spaces of about 3 pixels each.
    readonly property string reserve: hasBadge && !plain
        ? "<span style=\"font-size:" + Theme.textCaption + "px\">"
          + "&nbsp;".repeat(Math.ceil((badge.implicitWidth + 8) / 2.8)) + "</span>"
        : ""

    implicitWidth: Math.max(message.x + message.width - Theme.spacingRelaxed, badge.implicitWidth)
                   + 2 * Theme.spacingRelaxed
    implicitHeight: message.height + more.height + 2 * Theme.spacingCompact

    // The icon and the "show more" toggle are made only for the texts that have them: nearly
    // no text of a timeline does, and every row scrolled in would pay for them.
    BoundLoader {
        id: leadingIcon
        x: Theme.spacingRelaxed
        y: Theme.spacingCompact
        active: view.icon !== ""
        sourceComponent: AppIcon {
            size: Math.round(Theme.textMessage * view.fontScale) + 2
            color: message.color
            name: view.icon
        }
    }
    Text {
        id: message
        x: leadingIcon.item ? leadingIcon.x + leadingIcon.width + Theme.spacingCompact
                             : Theme.spacingRelaxed
        y: Theme.spacingCompact
        width: Math.min(implicitWidth, view.maxWidth - x - Theme.spacingRelaxed)
        wrapMode: Text.Wrap
        textFormat: view.plain ? Text.PlainText : Text.RichText
        maximumLineCount: view.collapsible && !view.expanded ? Math.max(1, view.maxLines) : 100000
        elide: view.collapsible && !view.expanded ? Text.ElideRight : Text.ElideNone
        text: view.richText + view.reserve
        Binding on font.pixelSize {
            when: view.fontScale !== 1
            value: Math.round(Theme.platformTextSize * view.fontScale)
        }
        onLinkActivated: (link) => { if (view.display) view.display.activateLink(view.eventId, link) }
        HoverHandler {
            cursorShape: message.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
    BoundLoader {
        id: more
        anchors.top: message.bottom
        anchors.horizontalCenter: message.horizontalCenter
        active: view.collapsible
        sourceComponent: Item {
            implicitWidth: moreRow.implicitWidth
            implicitHeight: moreRow.implicitHeight
            Row {
                id: moreRow
                spacing: Theme.spacingTiny
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    size: Theme.iconSmall
                    color: view.linkColor
                    name: view.expanded ? "expand_less" : "expand_more"
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    color: view.linkColor
                    font.pixelSize: Theme.textLabel
                    text: view.expanded ? view.showLessText : view.showMoreText
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: view.expanded = !view.expanded
            }
        }
    }
    MessageTimeBadge {
        id: badge
        visible: view.hasBadge
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingRelaxed
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingCompact
        badgeData: view.badgeData
        color: view.badgeColor
        onFailedTapped: view.failedTapped()
    }
}
