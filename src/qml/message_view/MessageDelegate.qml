pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// One row of the chat's timeline: nothing, a centred info row or a message bubble,
// as the message display decides for the row's event.
Item {
    id: delegate

    // The chat page's MessageDisplay.
    property MessageDisplay display: null
    property AvatarHelper avatarHelper: null
    // What the row of the timeline model holds (its roles).
    property string eventId: ""
    property string body: ""
    property bool folded: false
    property bool foldToggle: false
    // The album's events as event JSON (untyped server data), empty for a single event.
    property var albumEvents: []
    property bool selected: false
    property bool highlighted: false
    // Moves when a drawing of the row's text is ready (the timeline model's role).
    property int rendered: 0
    property string olderEventId: ""
    property string newerEventId: ""
    property bool wide: true
    property bool selectionMode: false
    // The reader's text size setting, over the platform's text size.
    property real textScale: 1
    // Wraps each picture of an album in the host's per-event gestures (AlbumTile.eventWrapper).
    property Component eventWrapper: null

    signal replyRequested(string eventId)
    signal jumpRequested(string eventId)
    signal selectionToggled(string eventId)
    signal userProfileRequested(string userId)
    signal foldToggled(string eventId)

    readonly property bool compactLight: !wide && !Theme.dark
    // What the message display worked out for the item (MessageDisplay.item).
    readonly property messageItem shown: display && eventId !== "" && !folded
                                         && display.revision >= 0 && delegate.rendered >= 0
        ? display.item(eventId, olderEventId, newerEventId, compactLight,
                       delegate.textColor, delegate.linkColor, delegate.bubbleMaxWidth)
        : nothingShown
    property messageItem nothingShown
    readonly property real bubbleMaxWidth: Math.min(570, width * (compactLight ? 0.82 : 0.75))
    readonly property color textColor: Theme.textPrimary
    readonly property color linkColor: Theme.accent

    implicitHeight: loader.implicitHeight
    height: implicitHeight

    BoundLoader {
        id: loader
        width: delegate.width
        sourceComponent: delegate.shown.kind === MessageItemKind.Bubble ? bubble
                       : delegate.shown.kind === MessageItemKind.InfoRow ? infoRow : null
    }

    Component {
        id: infoRow
        TimelineInfoRow {
            width: delegate.width
            text: delegate.body
            moreEventsText: delegate.foldToggle ? qsTrId("messageMoreEvents") : ""
            textScale: delegate.textScale
            onMoreEvents: delegate.foldToggled(delegate.eventId)
        }
    }

    Component {
        id: bubble
        MessageBubble {
            width: delegate.width
            display: delegate.display
            avatarHelper: delegate.avatarHelper
            eventId: delegate.eventId
            item: delegate.shown
            albumEventIds: delegate.albumEvents.map(e => String(e.event_id))
            eventWrapper: delegate.eventWrapper
            compactLight: delegate.compactLight
            maxBubbleWidth: delegate.bubbleMaxWidth
            selected: delegate.selected
            highlighted: delegate.highlighted
            selectionMode: delegate.selectionMode
            textScale: delegate.textScale
            textColor: delegate.textColor
            linkColor: delegate.linkColor
            onJumpRequested: (target) => delegate.jumpRequested(target)
            onReplyRequested: (target) => delegate.replyRequested(target)
            onSelectionToggled: delegate.selectionToggled(delegate.eventId)
            onUserProfileRequested: (userId) => delegate.userProfileRequested(userId)
        }
    }
}
