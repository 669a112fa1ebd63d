import QtQuick

// One row of the chat's timeline: nothing, a centred info row or a message bubble,
// as the message display decides for the row's event.
Item {
    id: delegate

    // The chat page's MessageDisplay.
    property var display: null
    // The row of the timeline model (its roles).
    property var item: ({})
    property string olderEventId: ""
    property string newerEventId: ""
    property var strings: ({})
    property var colors: ({})
    property bool wide: true
    property bool dark: false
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

    readonly property bool compactLight: !wide && !dark
    readonly property string eventId: item && item.eventId ? item.eventId : ""
    readonly property var shown: {
        if (!display || eventId === "" || (item && item.folded))
            return { kind: "nothing" }
        return display.revision >= 0
            ? display.item(eventId, olderEventId, newerEventId, compactLight,
                           delegate.textColor, delegate.linkColor, delegate.bubbleMaxWidth)
            : { kind: "nothing" }
    }
    readonly property real bubbleMaxWidth: Math.min(570, width * (compactLight ? 0.82 : 0.75))
    readonly property color textColor: colors.textPrimary || "black"
    readonly property color linkColor: colors.accent || "#2B63E6"

    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    height: implicitHeight

    Loader {
        id: loader
        width: delegate.width
        sourceComponent: delegate.shown.kind === "bubble" ? bubble
                       : delegate.shown.kind === "infoRow" ? infoRow : null
    }

    Component {
        id: infoRow
        TimelineInfoRow {
            width: delegate.width
            text: delegate.item && delegate.item.body ? delegate.item.body : ""
            moreEventsText: delegate.item && delegate.item.foldToggle
                            ? (delegate.strings.messageMoreEvents || "") : ""
            colors: delegate.colors
            textScale: delegate.textScale
            onMoreEvents: delegate.foldToggled(delegate.eventId)
        }
    }

    Component {
        id: bubble
        MessageBubble {
            width: delegate.width
            display: delegate.display
            eventId: delegate.eventId
            data_: delegate.shown
            albumEvents: delegate.item && delegate.item.albumEvents ? delegate.item.albumEvents : []
            albumEventIds: albumEvents.map(e => e.event_id || "")
            eventWrapper: delegate.eventWrapper
            strings: delegate.strings
            colors: delegate.colors
            compactLight: delegate.compactLight
            maxBubbleWidth: delegate.bubbleMaxWidth
            selected: !!(delegate.item && delegate.item.selected)
            highlighted: !!(delegate.item && delegate.item.highlighted)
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
