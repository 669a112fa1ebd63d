import QtQuick
import ZaviVari

// The trailing element of an administration tile: the count on a badge, a chevron at 0.
Item {
    id: badge

    property int count: 0

    implicitWidth: count > 0 ? countBadge.width : chevron.implicitWidth
    implicitHeight: Math.max(countBadge.height, chevron.implicitHeight)

    UnreadCountBadge {
        id: countBadge
        objectName: "admin_count_badge"
        anchors.verticalCenter: parent.verticalCenter
        count: badge.count
    }

    AppIcon {
        id: chevron
        objectName: "admin_count_chevron"
        anchors.verticalCenter: parent.verticalCenter
        visible: badge.count === 0
        name: "chevron_right"
        color: Theme.textSecondary
    }
}
