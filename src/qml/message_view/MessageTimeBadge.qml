import QtQuick

// "(edited)", the time, the failure text and the delivery icon of a message. A message
// whose sending failed is tappable.
Item {
    id: badge

    property var badgeData: ({})
    property color color: "gray"

    signal failedTapped()

    readonly property string icon: badgeData && badgeData.icon ? badgeData.icon : "none"
    readonly property bool failed: !!(badgeData && badgeData.failed)

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(row.implicitHeight, icon !== "none" ? 14 : 0)

    Row {
        id: row
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 4

        Text {
            color: badge.color
            font.pixelSize: 11
            text: badge.badgeData && badge.badgeData.text ? badge.badgeData.text : ""
        }
        Text {
            visible: badge.icon !== "none"
            width: 14
            color: badge.color
            font.pixelSize: 11
            horizontalAlignment: Text.AlignHCenter
            text: badge.icon === "error" ? "⚠"
                : badge.icon === "twoTicks" ? "✓✓"
                : badge.icon === "oneTick" ? "✓"
                : badge.icon === "clock" ? "◷" : ""
        }
    }

    MouseArea {
        objectName: "failed_message_status"
        anchors.fill: parent
        enabled: badge.failed
        visible: badge.failed
        cursorShape: Qt.PointingHandCursor
        onClicked: badge.failedTapped()
    }
}
