import QtQuick
import QtQuick.Controls
import ZaviVari

// A chat's unread badge (ChatUnreadBadge of the chat list's rules): the count in a pill at
// least 22 wide, or, unread without a count, a 10 x 10 dot; in the muted colour for a chat
// that does not notify. The open chat's row is drawn in a light selection colour, so its badge
// keeps these colours there too.
Rectangle {
    id: badge

    property int count: 0
    property bool dot: false
    property bool muted: false
    readonly property bool counted: count > 0
    readonly property int dotSize: 10
    readonly property int pillHeight: 20
    readonly property int pillMinWidth: 22

    visible: counted || dot
    implicitWidth: counted ? Math.max(pillMinWidth, countText.implicitWidth + 10) : dotSize
    implicitHeight: counted ? pillHeight : dotSize
    radius: height / 2
    color: muted ? Theme.textSecondary : Theme.primary

    Label {
        id: countText
        objectName: "chat_unread_badge_count"
        textFormat: Text.PlainText
        anchors.centerIn: parent
        font.weight: Font.DemiBold
        color: Theme.onAccent
        font.pixelSize: Theme.textCaption
        text: badge.counted ? String(badge.count) : ""
    }
}
