import QtQuick
import ZaviVari

// A centred pill for state events and whatever else is not a message.
Item {
    id: row

    property string text: ""
    // Shown as a second, tappable line on the row that closes a folded run.
    property string moreEventsText: ""
    property real textScale: 1

    signal moreEvents()

    implicitHeight: pill.height + 2 * Theme.spacingXSmall
    Behavior on implicitHeight {
        NumberAnimation { duration: Theme.durationStandard; easing: Theme.easingEnter }
    }

    Rectangle {
        id: pill
        anchors.centerIn: parent
        width: Math.min(column.implicitWidth + 2 * Theme.spacingSmall, row.width - 2 * Theme.spacingSmall)
        height: column.implicitHeight + 2 * Theme.spacingXSmall
        radius: Theme.radiusPill
        color: Theme.backgroundAlt

        Column {
            id: column
            anchors.centerIn: parent
            width: Math.min(implicitWidth, row.width - 4 * Theme.spacingSmall)

            Text {
                width: Math.min(implicitWidth, row.width - 4 * Theme.spacingSmall)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.pixelSize: Math.round(Theme.textLabel * row.textScale)
                text: row.text
            }
            Text {
                objectName: "timeline_more_events"
                textFormat: Text.PlainText
                visible: row.moreEventsText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                color: Theme.accent
                font.pixelSize: Math.round(Theme.textLabel * row.textScale)
                font.underline: true
                text: row.moreEventsText
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.moreEvents()
                }
            }
        }
    }
}
