import QtQuick

// A centred pill for state events and whatever else is not a message.
Item {
    id: row

    property string text: ""
    // Shown as a second, tappable line on the row that closes a folded run.
    property string moreEventsText: ""
    property var colors: ({})
    property real textScale: 1

    signal moreEvents()

    implicitHeight: pill.height + 8
    Behavior on implicitHeight {
        NumberAnimation { duration: 240; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] }
    }

    Rectangle {
        id: pill
        anchors.centerIn: parent
        width: Math.min(column.implicitWidth + 16, row.width - 16)
        height: column.implicitHeight + 8
        radius: 28
        color: row.colors.backgroundAlt || "#eeeeee"

        Column {
            id: column
            anchors.centerIn: parent
            width: Math.min(implicitWidth, row.width - 32)

            Text {
                width: Math.min(implicitWidth, row.width - 32)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: row.colors.textSecondary || "#555555"
                font.pixelSize: Math.round(13 * row.textScale)
                text: row.text
            }
            Text {
                objectName: "timeline_more_events"
                visible: row.moreEventsText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                color: row.colors.accent || "#2B63E6"
                font.pixelSize: Math.round(13 * row.textScale)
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
