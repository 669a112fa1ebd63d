import QtQuick
import QtQuick.Controls
import ZaviVari

// A small dot in the online colour while the user is online, from what the account holds
// (no server request), following each change of the user's presence.
Rectangle {
    id: dot
    objectName: "chat_list_online_dot"

    required property AvatarHelper helper
    required property string userId
    property color borderColor: Theme.surface
    // Off, a change of user shows at once (a list row handed another chat).
    property bool animated: true
    readonly property bool online: presence.state === UserPresence.Online
    readonly property int dotSize: 14
    readonly property real ringWidth: 2.5

    width: dotSize
    height: dotSize
    radius: width / 2
    color: Theme.presenceOnline
    border.width: ringWidth
    border.color: borderColor
    opacity: online ? 1 : 0
    visible: opacity > 0
    Behavior on opacity {
        enabled: dot.animated
        NumberAnimation { duration: Theme.durationShort }
    }

    UserPresence {
        id: presence
        source: dot.helper
        userId: dot.userId
        cachedOnly: true
    }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && dot.online
    ToolTip.text: qsTrId("chatListOnline")
}
