import QtQuick
import ZaviVari

// "(edited)", the time, the failure text and the delivery icon of a message. A message
// whose sending failed is tappable.
Item {
    id: badge

    // MessageDisplay.item's badge.
    property messageBadge badgeData
    property color color: Theme.textSecondary

    signal failedTapped()

    readonly property string icon: badgeData.icon
    readonly property bool failed: badgeData.failed

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(row.implicitHeight, icon !== "" ? 14 : 0)

    Row {
        id: row
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: Theme.spacingXSmall

        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            color: badge.color
            font.pixelSize: Theme.textCaption
            text: badge.badgeData.text
        }
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.icon !== ""
            width: 14
            size: Theme.iconTiny
            color: badge.color
            name: badge.icon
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
