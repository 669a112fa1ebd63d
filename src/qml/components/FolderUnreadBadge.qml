import QtQuick
import QtQuick.Controls
import ZaviVari

// The unread chats of a folder entry as a pill; grey on wide layouts when none of them
// notifies normally.
Rectangle {
    id: badge
    objectName: "chat_list_folder_badge"

    property int count: 0
    property bool quiet: false
    property bool wide: true
    property color countColor: Theme.onAccent
    readonly property int pillHeight: 18

    visible: count > 0
    implicitWidth: Math.max(pillHeight, countText.implicitWidth + Theme.spacingSmall)
    implicitHeight: pillHeight
    radius: height / 2
    color: wide && quiet ? Theme.textSecondary : Theme.primary

    Label {
        id: countText
        anchors.centerIn: parent
        font.pixelSize: Theme.textBadge
        font.weight: 600
        color: badge.countColor
        text: String(badge.count)
    }
}
