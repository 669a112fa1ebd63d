import QtQuick
import QtQuick.Controls
import ZaviVari

// The count badge of a navigation item, hidden at 0.
Rectangle {
    id: badge

    property int count: 0
    property string text: String(count)
    readonly property int badgeHeight: 18

    visible: count > 0
    width: Math.max(badgeHeight, badgeText.implicitWidth + Theme.spacingSmall)
    height: badgeHeight
    radius: height / 2
    color: Theme.error

    Label {
        id: badgeText
        objectName: "unread_count_text"
        anchors.centerIn: parent
        font.pixelSize: Theme.textBadge
        color: Theme.onError
        text: badge.text
    }
}
