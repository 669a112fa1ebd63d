pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// One row of the chat list body: a chat, the archived-chats or Saved Messages shortcut, a
// section header, the empty state, a placeholder while the first sync runs, or in search
// mode a found message and the end of the found messages.
ItemDelegate {
    id: row

    // The row's roles (ChatListModel).
    required property int index
    required property int kind
    required property string rowKey
    required property string roomId
    required property string name
    required property string subtitle
    required property string time
    required property int tick
    required property string preview
    required property string senderName
    required property bool previewRedacted
    required property bool thread
    required property string draft
    required property string typing
    required property int unreadCount
    required property bool unreadMark
    required property bool mention
    required property bool pinnedMark
    required property bool muted
    required property bool developers
    required property bool savedMessages
    required property bool service
    required property bool linked
    required property bool channel
    required property string avatarUrl
    required property string partnerId
    required property int callParticipants
    required property bool callVideo
    required property bool invite
    required property bool joining
    required property real rowOpacity
    required property string eventId
    required property string snippetBefore
    required property string snippetMatch
    required property string snippetAfter
    required property bool busy
    required property bool moreAvailable
    required property bool reorderable

    required property AvatarHelper avatarHelper
    property bool wide: true
    property string openRoomId: ""
    // The list's page: what the swipe strip offers and where it comes to rest.
    property ChatListController listController: null
    // "Muted until …", read again at midnight and when the mute ends.
    readonly property MuteLabelSource muteLabel: chat && muted && listController
        ? listController.muteLabelFor(roomId, row) : null
    // Holds the one row of the list whose swipe strip is open.
    property var swipeHolder: null

    signal activated(int index)
    signal inviteAccepted(string roomId)
    signal inviteDeclined(string roomId)
    // A secondary click or a long press: the chat menu at the pointer (in the row's parent).
    signal menuRequested(string roomId, point position)
    // A pinned row let go after a drag by that much; `touch` when a finger dragged it.
    signal pinnedDropped(string roomId, real offset, real rowHeight, bool touch, point pressAt)
    // A finger holds a pinned row to drag it: the list under it stops scrolling meanwhile.
    signal touchReorderChanged(bool on)

    // A pinned row being dragged: how far it moved and how far it is lifted (0 to 1).
    property real reorderOffset: 0
    property real lift: 0
    Behavior on lift {
        enabled: !row.pooled
        NumberAnimation { duration: Theme.durationShort }
    }
    z: reorderDrag.active || touchReordering ? 2 : 0
    // With touch, a pinned row is picked up once the finger has rested on it for half a second.
    property bool touchReordering: false
    property point touchPressScene
    property point touchPressRow
    // The finger's drag ended: the tap that may follow is not a click on the row.
    property bool touchDragEnded: false
    transform: Translate { y: row.reorderOffset }

    // The swipe strip: how far the row is moved aside (positive shows the leading entries).
    property real swipeOffset: 0
    readonly property bool swipeOpen: swipeOffset !== 0
    // Read again whenever the row's state changes what the entries say.
    readonly property var leadingEntries: chat && listController
        ? (unreadCount, unreadMark, pinnedMark, muted, listController.swipeLeadingEntries(roomId))
        : []
    readonly property var trailingEntries: chat && listController
        ? (unreadCount, unreadMark, pinnedMark, muted, listController.swipeTrailingEntries(roomId))
        : []
    readonly property real swipeEntryWidth: listController ? listController.swipeEntryWidthFor(width) : 0
    readonly property real leadingExtent: leadingEntries.length * swipeEntryWidth
    readonly property real trailingExtent: trailingEntries.length * swipeEntryWidth
    property real swipeStart: 0

    function swipeTo(target: real) {
        swipeAnimation.stop()
        if (swipeOffset === target)
            return
        swipeAnimation.to = target
        swipeAnimation.start()
    }

    function closeSwipe() {
        swipeTo(0)
    }

    // The list hands the row another chat: it shows closed at once, and is no longer the
    // list's open row.
    onRoomIdChanged: {
        swipeAnimation.stop()
        swipeOffset = 0
        if (swipeHolder && swipeHolder.current === row)
            swipeHolder.current = null
    }

    // The list keeps a row that left the view for another chat to come in: it waits hidden
    // and nameless, with nothing moved aside, lifted or held, and takes the next chat's
    // roles without animating from the last one's.
    property bool pooled: false
    ListView.onReused: pooled = false
    ListView.onPooled: {
        pooled = true
        swipeAnimation.stop()
        swipeOffset = 0
        if (swipeHolder && swipeHolder.current === row)
            swipeHolder.current = null
        reorderOffset = 0
        lift = 0
        if (touchReordering) {
            touchReordering = false
            touchReorderChanged(false)
        }
    }

    NumberAnimation {
        id: swipeAnimation
        target: row
        property: "swipeOffset"
        duration: Theme.durationStandard
        easing.type: Easing.OutCubic
    }

    Connections {
        target: row.swipeHolder
        enabled: row.swipeHolder !== null
        function onCurrentChanged() {
            if (row.swipeHolder.current !== row && row.swipeOpen)
                row.closeSwipe()
        }
    }

    readonly property bool chat: kind === ChatListRowKind.Value.chat
    readonly property bool shortcut: kind === ChatListRowKind.Value.archivedChats
                                     || kind === ChatListRowKind.Value.savedMessages
    // A found message, or a colleague the people search found (its user id as the text).
    readonly property bool found: kind === ChatListRowKind.Value.messageResult
                                  || kind === ChatListRowKind.Value.person
                                  || kind === ChatListRowKind.Value.userLookup
    readonly property bool foundEnd: kind === ChatListRowKind.Value.messageResultsEnd
    readonly property bool messagesHeader: rowKey === "messages_section_header"
    readonly property bool peopleHeader: rowKey === "people_section_header"
    readonly property int avatarSize: wide ? 50 : 60
    readonly property bool selectedRow: chat && wide && roomId === openRoomId
    // What the row draws its texts and marks in: on the selection's accent fill, onAccent (a
    // little faded for the quieter ones).
    readonly property color ink: selectedRow ? Theme.onAccent : Theme.textPrimary
    readonly property color faintInk: selectedRow
                                      ? Qt.rgba(Theme.onAccent.r, Theme.onAccent.g,
                                                Theme.onAccent.b, 0.8)
                                      : Theme.textSecondary
    readonly property color accentInk: selectedRow ? Theme.onAccent : Theme.primary
    // How far the partner's presence dot moves in when the Telegram badge is there.
    readonly property int onlineDotInset: 18
    // The name line's distance from the row's top.
    readonly property int firstLineTop: wide ? Theme.spacingMedium : 14

    // The heights of the found rows' parts, which only those rows build.
    property real foundLinesHeight: 0
    property real foundEndHeight: 0

    objectName: pooled ? "" : rowKey
    visible: !pooled
    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: kind === ChatListRowKind.Value.sectionHeader ? 36
                  : kind === ChatListRowKind.Value.empty ? 160
                  : foundEnd ? foundEndHeight + 2 * Theme.spacingMedium
                  : found ? Math.max(avatarSize, foundLinesHeight + firstLine.implicitHeight)
                            + 2 * Theme.spacingMedium
                  : avatarSize + 2 * Theme.spacingRelaxed
    opacity: kind === ChatListRowKind.Value.skeleton ? rowOpacity : 1
    hoverEnabled: wide
    enabled: chat || shortcut || found || foundEnd
    padding: 0

    onClicked: {
        if (row.touchDragEnded) {
            row.touchDragEnded = false
            return
        }
        if (row.swipeOpen)
            row.closeSwipe()
        else
            row.activated(row.index)
    }
    // A pinned row's long press belongs to dragging it.
    onPressAndHold: if (row.chat && !row.reorderable)
        row.menuRequested(row.roomId, row.mapToItem(row.parent, pressX, pressY))
    onPressed: row.touchDragEnded = false

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: row.chat
        onTapped: (eventPoint) => row.menuRequested(
            row.roomId, row.mapToItem(row.parent, eventPoint.position.x, eventPoint.position.y))
    }

    // A pinned row follows a vertical drag and takes the place it is dropped at.
    DragHandler {
        id: reorderDrag
        objectName: "chat_list_reorder_drag"
        target: null
        enabled: row.chat && row.reorderable
        acceptedButtons: Qt.LeftButton
        // A finger's vertical drag scrolls the list; its long press opens the chat menu.
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        xAxis.enabled: false
        yAxis.enabled: true
        // The list under it does not take the drag over to scroll.
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: {
            if (active) {
                if (row.listController)
                    row.listController.closeSwipedItem()
                row.lift = 1
            } else {
                const offset = row.reorderOffset
                row.reorderOffset = 0
                row.lift = 0
                row.pinnedDropped(row.roomId, offset, row.height, false, Qt.point(0, 0))
            }
        }
        onTranslationChanged: if (active) row.reorderOffset = translation.y
    }

    function endTouchReorder() {
        const offset = row.reorderOffset
        row.touchReordering = false
        row.touchDragEnded = true
        row.reorderOffset = 0
        row.lift = 0
        row.touchReorderChanged(false)
        row.pinnedDropped(row.roomId, offset, row.height, true,
                          row.mapToItem(row.parent, row.touchPressRow.x, row.touchPressRow.y))
    }

    TapHandler {
        objectName: "chat_list_reorder_touch_hold"
        acceptedDevices: PointerDevice.TouchScreen
        enabled: row.chat && row.reorderable
        longPressThreshold: 0.5
        onLongPressed: {
            row.touchPressScene = point.scenePressPosition
            row.touchPressRow = point.pressPosition
            row.touchReordering = true
            row.touchReorderChanged(true)
            if (row.listController)
                row.listController.closeSwipedItem()
            row.lift = 1
        }
    }
    // Follows the finger in scene coordinates: the row itself moves under it.
    PointHandler {
        acceptedDevices: PointerDevice.TouchScreen
        enabled: row.chat && row.reorderable
        target: null
        onPointChanged: if (row.touchReordering)
            row.reorderOffset = point.scenePosition.y - row.touchPressScene.y
        onActiveChanged: if (!active && row.touchReordering) row.endTouchReorder()
        onCanceled: if (row.touchReordering) row.endTouchReorder()
    }

    DragHandler {
        id: swipeDrag
        target: null
        enabled: row.chat && (row.leadingExtent > 0 || row.trailingExtent > 0)
        xAxis.enabled: true
        yAxis.enabled: false
        onActiveChanged: {
            if (active) {
                swipeAnimation.stop()
                row.swipeStart = row.swipeOffset
                if (row.swipeHolder)
                    row.swipeHolder.current = row
            } else {
                row.swipeTo(row.listController.swipeRestingOffsetFor(
                    row.swipeOffset, centroid.velocity.x, row.leadingExtent, row.trailingExtent))
            }
        }
        onTranslationChanged: {
            if (active)
                row.swipeOffset = Math.max(-row.trailingExtent,
                                           Math.min(row.leadingExtent,
                                                    row.swipeStart + translation.x))
        }
    }

    // The entries under the row, revealed as it moves aside.
    Row {
        objectName: "chat_list_swipe_leading"
        visible: row.swipeOffset > 0
        anchors.left: parent.left
        height: parent.height
        // The tiles exist only while the strip shows: a row at rest builds none.
        Repeater {
            model: row.swipeOffset > 0 ? row.leadingEntries : []
            delegate: ChatSwipeEntry {
                width: row.swipeEntryWidth
                height: row.height
                onChosen: (action) => {
                    row.closeSwipe()
                    row.listController.performChatContextAction(row.roomId, action)
                }
            }
        }
    }
    Row {
        objectName: "chat_list_swipe_trailing"
        visible: row.swipeOffset < 0
        anchors.right: parent.right
        height: parent.height
        Repeater {
            model: row.swipeOffset < 0 ? row.trailingEntries : []
            delegate: ChatSwipeEntry {
                width: row.swipeEntryWidth
                height: row.height
                onChosen: (action) => {
                    row.closeSwipe()
                    row.listController.performChatContextAction(row.roomId, action)
                }
            }
        }
    }

    background: Rectangle {
        border.width: row.lift > 0 ? 1 : 0
        border.color: Theme.divider
        color: row.lift > 0 ? Theme.surface
             : row.selectedRow ? Theme.selection
             : (row.hovered ? Theme.backgroundAlt
             : (row.developers ? Theme.developersRow : "transparent"))
        Behavior on color {
            enabled: !row.pooled
            ColorAnimation { duration: Theme.durationShort }
        }
    }

    // The row's drawing lies over the delegate rather than in its contentItem, whose ids
    // the control would have to build at once.
    contentItem: Item {}

    Item {
        x: row.swipeOffset
        width: parent.width
        height: parent.height
        // The moved row covers the entries it has not revealed.
        Rectangle {
            anchors.fill: parent
            visible: row.swipeOpen
            color: Theme.background
        }
        // Avatar, or the icon of a shortcut row, or the placeholder circle.
        Item {
            id: avatarBox
            visible: row.chat || row.shortcut || row.found
                     || row.kind === ChatListRowKind.Value.skeleton
            x: Theme.spacingMedium
            anchors.verticalCenter: parent.verticalCenter
            width: row.avatarSize
            height: row.avatarSize

            Avatar {
                objectName: "chat_list_row_avatar"
                visible: (row.chat || row.found) && !row.savedMessages
                helper: row.avatarHelper
                animated: !row.pooled
                name: row.name
                uri: row.avatarUrl
                size: row.avatarSize
                backgroundColor: row.service ? Theme.primary : "transparent"
            }
            Rectangle {
                visible: row.shortcut || ((row.chat || row.found) && row.savedMessages)
                anchors.fill: parent
                radius: width / 2
                color: row.kind === ChatListRowKind.Value.archivedChats ? Theme.inputFill : Theme.primary
                AppIcon {
                    anchors.centerIn: parent
                    size: row.avatarSize / 2
                    color: row.kind === ChatListRowKind.Value.archivedChats ? Theme.textSecondary
                                                                  : Theme.onAccent
                    name: row.kind === ChatListRowKind.Value.archivedChats ? "archive" : "bookmark"
                }
            }
            Rectangle {
                objectName: "chat_list_telegram_badge"
                visible: row.chat && row.linked
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 16
                height: 16
                radius: height / 2
                color: Theme.telegram
            }
            // The partner's presence, moved in beside the Telegram badge.
            OnlineDot {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.rightMargin: row.linked ? row.onlineDotInset : 0
                helper: row.avatarHelper
                animated: !row.pooled
                // Follows no one for other rows.
                userId: row.chat && !row.savedMessages ? row.partnerId : ""
                borderColor: row.selectedRow ? Theme.selection : Theme.surface
            }
        }

        // First line: name, marks, tick and time.
        RowLayout {
            id: firstLine
            visible: row.chat || row.shortcut || row.found
            anchors.left: avatarBox.right
            anchors.leftMargin: Theme.spacingMedium
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingMedium
            anchors.top: parent.top
            anchors.topMargin: row.firstLineTop
            spacing: Theme.spacingXSmall

            // A Telegram channel's announcement mark.
            AppIcon {
                objectName: "chat_list_channel_marker"
                visible: row.chat && row.channel
                size: Theme.iconTiny
                color: row.ink
                name: "campaign"
            }
            Label {
                objectName: "chat_list_row_name"
                Layout.fillWidth: true
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                font.pixelSize: Theme.textTitle
                font.weight: 600
                color: (row.developers || row.service) ? row.accentInk : row.ink
                text: row.name
            }
            AppIcon {
                visible: row.chat && row.muted
                size: Theme.iconTiny
                color: row.faintInk
                name: "notifications_off"
            }
            Label {
                objectName: "chat_list_row_mute_label"
                visible: text !== ""
                textFormat: Text.PlainText
                color: row.faintInk
                font.pixelSize: Theme.textSmall
                text: row.muteLabel ? row.muteLabel.label : ""
            }
            AppIcon {
                objectName: "chat_list_row_tick"
                visible: row.chat && row.tick !== ChatListTick.Value.none
                size: Theme.iconTiny
                color: row.tick === ChatListTick.Value.error && !row.selectedRow ? Theme.error
                                                                                 : row.accentInk
                name: row.tick === ChatListTick.Value.double_ ? "done_all"
                    : row.tick === ChatListTick.Value.single ? "done"
                    : row.tick === ChatListTick.Value.sending ? "schedule" : "error_outline"
            }
            Label {
                objectName: "chat_list_row_time"
                textFormat: Text.PlainText
                visible: (row.chat || row.found) && row.time !== ""
                color: row.faintInk
                font.pixelSize: Theme.textSmall
                text: row.time
            }
        }

        // Second line: typing, draft or preview; marks on the right.
        RowLayout {
            visible: row.chat || row.shortcut
            anchors.left: firstLine.left
            anchors.right: firstLine.right
            anchors.top: firstLine.bottom
            anchors.topMargin: Theme.spacingTiny
            spacing: Theme.spacingXSmall

            // The call pill and the typing dots are made only while there is a call or someone
            // types: most rows have neither.
            BoundLoader {
                active: row.chat && row.callParticipants > 0
                visible: active
                source: "../components/ActiveCallPill.qml"
                properties: ({
                    participants: row.callParticipants,
                    video: row.callVideo,
                    selected: row.selectedRow
                })
            }
            BoundLoader {
                active: row.chat && row.typing !== ""
                visible: active
                source: "../components/TypingDots.qml"
                properties: ({
                    objectName: "chat_list_row_typing_dots",
                    running: true,
                    color: row.accentInk
                })
            }
            Label {
                objectName: "chat_list_row_second_line"
                Layout.fillWidth: true
                elide: Text.ElideRight
                maximumLineCount: row.wide ? 1 : 2
                wrapMode: row.wide ? Text.NoWrap : Text.Wrap
                textFormat: Text.PlainText
                font.strikeout: row.chat && row.previewRedacted
                color: row.chat && row.typing !== "" ? row.accentInk : row.faintInk
                text: {
                    if (row.shortcut)
                        return row.subtitle
                    if (row.typing !== "")
                        return row.typing
                    if (row.draft !== "")
                        return qsTrId("chatListDraft") + ": " + row.draft
                    const prefix = row.senderName !== ""
                        ? row.senderName + (row.wide ? ": " : "\n") : ""
                    return (row.thread ? qsTrId("chatListThread") + " · " : "")
                           + prefix + row.preview
                }
            }
            BoundLoader {
                active: row.chat && row.invite
                visible: active
                source: "ChatListInviteActions.qml"
                properties: ({ row: row })
            }
            Rectangle {
                visible: row.chat && row.mention
                width: 20
                height: 20
                radius: height / 2
                color: row.selectedRow ? Theme.onAccent : Theme.primary
                AppIcon {
                    anchors.centerIn: parent
                    size: Theme.iconTiny
                    color: row.selectedRow ? Theme.accent : Theme.onAccent
                    name: "alternate_email"
                }
            }
            ChatUnreadBadge {
                objectName: "chat_list_row_unread"
                Layout.alignment: Qt.AlignVCenter
                count: row.unreadCount
                dot: row.chat && row.unreadMark
                muted: row.chat && row.muted
                selected: row.selectedRow
            }
            Row {
                visible: row.chat && row.pinnedMark
                spacing: Theme.spacingTiny
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    size: Theme.iconTiny
                    color: pinnedLabel.color
                    name: "push_pin_outlined"
                }
                Label {
                    id: pinnedLabel
                    anchors.verticalCenter: parent.verticalCenter
                    color: row.developers ? row.accentInk : row.faintInk
                    font.pixelSize: Theme.textSmall
                    text: qsTrId("chatListPinned")
                }
            }
        }

        // The parts of the other kinds of row: each is built only in a row of its kind, from a
        // repeater of one item or none.

        // Placeholder circle and bars while the first sync runs, a light band sweeping over.
        Repeater {
            model: row.kind === ChatListRowKind.Value.skeleton ? 1 : 0
            delegate: ShimmerSweep {
                id: rowShimmer
                objectName: "chat_list_row_shimmer"
                running: visible
                anchors.fill: parent
                ShimmerShape {
                    sweep: rowShimmer
                    x: avatarBox.x
                    y: avatarBox.y
                    width: avatarBox.width
                    height: avatarBox.height
                    radius: width / 2
                }
                Column {
                    x: avatarBox.x + avatarBox.width + Theme.spacingMedium
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacingSmall
                    ShimmerShape { sweep: rowShimmer; width: 140; height: 12; radius: height / 2 }
                    ShimmerShape { sweep: rowShimmer; width: 220; height: 10; radius: height / 2 }
                }
            }
        }

        // A found message: the sender in groups, then the text around the match, the match bold.
        Repeater {
            model: row.found ? 1 : 0
            delegate: Column {
                id: foundLines
                anchors.left: firstLine.left
                anchors.right: firstLine.right
                anchors.top: firstLine.bottom
                anchors.topMargin: Theme.spacingTiny
                Binding {
                    target: row
                    property: "foundLinesHeight"
                    value: foundLines.implicitHeight
                }
                Label {
                    objectName: "message_search_sender"
                    visible: row.senderName !== ""
                    width: parent.width
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font.pixelSize: Theme.textSmall
                    text: row.senderName
                }
                RowLayout {
                    width: parent.width
                    spacing: 0
                    Label {
                        objectName: "message_search_before"
                        Layout.maximumWidth: implicitWidth
                        Layout.fillWidth: true
                        elide: Text.ElideLeft
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        text: row.snippetBefore
                    }
                    Label {
                        objectName: "message_search_match"
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        font.weight: 700
                        color: Theme.primary
                        text: row.snippetMatch
                    }
                    Label {
                        objectName: "message_search_after"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        text: row.snippetAfter
                    }
                }
            }
        }

        // After the found messages: "Nothing found", and "Search more" while more can be found.
        Repeater {
            model: row.foundEnd ? 1 : 0
            delegate: Column {
                id: foundEndColumn
                anchors.centerIn: parent
                spacing: Theme.spacingSmall
                Binding {
                    target: row
                    property: "foundEndHeight"
                    value: foundEndColumn.implicitHeight
                }
                Label {
                    objectName: "message_search_nothing_found"
                    visible: row.name !== ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    text: row.name
                }
                Button {
                    objectName: "message_search_more"
                    visible: row.moreAvailable
                    anchors.horizontalCenter: parent.horizontalCenter
                    flat: true
                    text: row.subtitle
                    onClicked: if (row.listController) row.listController.searchMoreMessages()
                }
            }
        }

        Repeater {
            model: row.kind === ChatListRowKind.Value.sectionHeader ? 1 : 0
            delegate: Row {
                objectName: "chat_list_section_header"
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingLarge
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.spacingSmall
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    size: Theme.iconSmall
                    color: Theme.textSecondary
                    name: row.messagesHeader ? "chat_bubble" : row.peopleHeader ? "group" : "forum"
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.textSecondary
                    font.weight: 600
                    textFormat: Text.PlainText
                    text: row.name
                }
                ProgressBox {
                    objectName: "message_search_busy"
                    visible: row.busy
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.iconSmall
                    height: Theme.iconSmall
                }
            }
        }

        Repeater {
            model: row.kind === ChatListRowKind.Value.empty && !row.busy ? 1 : 0
            delegate: Column {
                objectName: "chat_list_empty_view"
                anchors.centerIn: parent
                spacing: Theme.spacingSmall
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: Theme.iconLarge
                    color: row.linked ? Theme.telegram : Theme.textSecondary
                    // An empty Telegram folder shows Telegram's icon.
                    name: row.linked ? "telegram" : "chat_bubble"
                }
                Label {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: Theme.textPrimary
                    text: row.name
                }
                Label {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: text !== ""
                    color: Theme.textSecondary
                    text: row.subtitle
                }
            }
        }

        // An empty Telegram folder whose chats the bridge is still bringing in.
        Repeater {
            model: row.kind === ChatListRowKind.Value.empty && row.busy ? 1 : 0
            delegate: Column {
                objectName: "telegram_loading_empty"
                anchors.centerIn: parent
                topPadding: Theme.spacingXLarge
                bottomPadding: Theme.spacingXLarge
                spacing: Theme.spacingMedium
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    implicitWidth: Theme.iconTiny
                    implicitHeight: Theme.iconTiny
                    padding: 0
                    running: parent.visible
                }
                Label {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: Theme.textPrimary
                    text: row.name
                }
                Label {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: Theme.textSecondary
                    text: row.subtitle
                }
            }
        }

        Rectangle {
            visible: !row.wide && (row.chat || row.shortcut || row.found)
            anchors.left: parent.left
            anchors.leftMargin: row.avatarSize + 2 * Theme.spacingMedium
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.divider
        }
    }
}
