import QtQuick

// A message text as the message display drew it, with the time badge tucked into the end
// of its last line.
Item {
    id: view

    property var display: null
    property string eventId: ""
    property string richText: ""
    // The text is shown as it is (no markup), as for texts made of names.
    property bool plain: false
    property bool collapsible: false
    property int maxLines: 0
    property real maxWidth: 300
    property var badgeData: null
    property color badgeColor: "gray"
    property color linkColor: "blue"
    property string showMoreText: ""
    property string showLessText: ""
    // 2.5 for a text the chat page draws enlarged.
    property real fontScale: 1

    signal failedTapped()

    property bool expanded: false
    readonly property bool hasBadge: !!badgeData
    // Room kept free at the end of the last line: no-break spaces of about 3 pixels each.
    readonly property string reserve: hasBadge && !plain
        ? "<span style=\"font-size:11px\">" + "&nbsp;".repeat(Math.ceil((badge.implicitWidth + 8) / 2.8)) + "</span>"
        : ""

    implicitWidth: Math.max(text.width, badge.implicitWidth) + 20
    implicitHeight: text.height + (more.visible ? more.height : 0) + 12

    Text {
        id: text
        x: 10
        y: 6
        width: Math.min(implicitWidth, view.maxWidth - 20)
        wrapMode: Text.Wrap
        textFormat: view.plain ? Text.PlainText : Text.RichText
        maximumLineCount: view.collapsible && !view.expanded ? Math.max(1, view.maxLines) : 100000
        elide: view.collapsible && !view.expanded ? Text.ElideRight : Text.ElideNone
        text: view.richText + view.reserve
        Binding on font.pixelSize {
            when: view.fontScale !== 1
            value: Math.round((Qt.application.font.pixelSize > 0
                               ? Qt.application.font.pixelSize
                               : Qt.application.font.pointSize * 96 / 72) * view.fontScale)
        }
        onLinkActivated: (link) => { if (view.display) view.display.activateLink(view.eventId, link) }
        HoverHandler {
            cursorShape: text.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }
    Text {
        id: more
        visible: view.collapsible
        anchors.top: text.bottom
        anchors.horizontalCenter: text.horizontalCenter
        color: view.linkColor
        font.pixelSize: 13
        text: view.expanded ? "▲ " + view.showLessText : "▼ " + view.showMoreText
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: view.expanded = !view.expanded
        }
    }
    MessageTimeBadge {
        id: badge
        visible: view.hasBadge
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        badgeData: view.badgeData || ({})
        color: view.badgeColor
        onFailedTapped: view.failedTapped()
    }
}
