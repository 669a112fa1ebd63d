import QtQuick

// The quoted message at the top of a reply; tapping it jumps to that message.
Item {
    id: preview

    property var reply: ({})
    property bool own: false
    property bool compactLight: false
    property var colors: ({})
    property real textScale: 1
    property color ownTextColor: colors.textPrimary || "black"

    signal tapped(string eventId)

    readonly property color accent: compactLight && own ? (colors.accentStrong || "#1b4fc4")
                                  : own ? ownTextColor : (colors.accent || "#2B63E6")
    readonly property color lineColor: compactLight ? (colors.textPrimary || "black")
                                     : own ? ownTextColor : (colors.textSecondary || "gray")

    implicitHeight: box.implicitHeight
    implicitWidth: box.implicitWidth

    Rectangle {
        id: box
        width: preview.width
        implicitWidth: Math.max(name.implicitWidth, line.implicitWidth) + 23
        implicitHeight: name.implicitHeight + line.implicitHeight + 16
        radius: preview.compactLight ? 5 : 14
        clip: true
        color: preview.compactLight ? Qt.rgba(preview.accent.r, preview.accent.g, preview.accent.b, 18 / 255)
             : preview.own ? Qt.rgba(preview.ownTextColor.r, preview.ownTextColor.g, preview.ownTextColor.b, 24 / 255)
             : (preview.colors.backgroundAlt || "#f0f0f0")

        Rectangle {
            width: 3
            height: parent.height
            color: preview.accent
        }
        Column {
            x: 13
            y: 8
            width: parent.width - 23
            Text {
                id: name
                width: parent.width
                elide: Text.ElideRight
                font.weight: 600
                font.pixelSize: Math.round(13 * preview.textScale)
                color: preview.accent
                text: preview.reply && preview.reply.senderName ? preview.reply.senderName : ""
            }
            Text {
                id: line
                width: parent.width
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
                font.pixelSize: Math.round(13 * preview.textScale)
                color: preview.lineColor
                text: preview.reply && preview.reply.text ? preview.reply.text : ""
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: preview.tapped(preview.reply && preview.reply.eventId ? preview.reply.eventId : "")
        }
    }
}
