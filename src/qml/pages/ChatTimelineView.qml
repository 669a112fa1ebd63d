import QtQuick
import QtQuick.Controls
import ".."
import "../message_view"

// The chat's timeline, newest at the bottom: a date chip above the first item of a day,
// "Load more…" rows at the ends of the loaded window, one message tile per row wrapped in the
// message gestures, and under the newest item who has read it and who is typing. It tells the
// page which rows are read on screen, so the read marker follows what is seen.
ListView {
    id: list
    objectName: "chat_timeline"

    property var controller: null
    property var colors: ({})
    property var appStrings: ({})
    property var avatarHelper: null
    property bool wide: true
    // The composer's height once it is laid out (0 before), which the list keeps clear.
    property real composerHeight: 0
    // The platform's top inset (none on the desktop).
    property real topInset: 0
    readonly property var strings: controller ? controller.strings : ({})
    readonly property var rows: controller ? controller.timeline : null
    readonly property real textScale: controller && controller.fontSizeFactor > 0
                                      ? controller.fontSizeFactor : 1
    readonly property bool swipeRightToLeft: !!(controller && controller.swipeRightToLeftToReply)
    readonly property bool doubleTapToReact: !!(controller && controller.doubleTapToReact)
    // How many tiles rose in as newly arrived messages (for tests and diagnostics).
    property int entryAnimationsPlayed: 0
    // Within 24 pixels of the newest end, or not laid out yet.
    readonly property real distanceFromNewestEnd:
        Math.max(0, originY + contentHeight + bottomMargin - height - contentY)
    readonly property bool nearNewestEnd: height <= 0 || count === 0 || atYEnd
                                          || distanceFromNewestEnd <= 24

    verticalLayoutDirection: ListView.BottomToTop
    clip: true
    spacing: 2
    cacheBuffer: 600
    reuseItems: false
    boundsBehavior: Flickable.StopAtBounds
    topMargin: 12 + topInset
    bottomMargin: 8 + (composerHeight > 0 ? composerHeight : (wide ? 88 : 72))
    model: rows

    onNearNewestEndChanged: publishNearNewestEnd()
    onRowsChanged: publishNearNewestEnd()

    function publishNearNewestEnd() {
        if (rows && rows.nearNewestEnd !== undefined && rows.nearNewestEnd !== nearNewestEnd)
            rows.nearNewestEnd = nearNewestEnd
    }

    // Rows of the reading band: on screen by at least half the band (or whole when shorter).
    function reportVisibleRows() {
        if (!controller || count === 0)
            return
        const visible = []
        let first = indexAt(width / 2, contentY + 1)
        let last = indexAt(width / 2, contentY + height - 1)
        if (first < 0 || last < 0) {
            first = 0
            last = count - 1
        }
        const lo = Math.max(0, Math.min(first, last) - 1)
        const hi = Math.min(count - 1, Math.max(first, last) + 1)
        for (let i = lo; i <= hi; ++i) {
            const item = itemAtIndex(i)
            if (!item || item.height <= 0)
                continue
            const top = item.mapToItem(list, 0, 0).y
            const shown = Math.min(top + item.height, height) - Math.max(top, 0)
            if (shown > 0 && shown >= Math.min(item.height, height / 2) - 1)
                visible.push(i)
        }
        controller.reportVisibleRows(visible)
    }

    function loadHistory() {
        if (controller)
            controller.requestHistory()
    }

    function refreshPosition() {
        if (!controller)
            return
        controller.scrolled(atYEnd)
        Qt.callLater(reportVisibleRows)
        if (rows && atYBeginning && count > 0 && rows.loadsHistoryByItself())
            Qt.callLater(loadHistory)
    }

    onContentYChanged: refreshPosition()
    onCountChanged: refreshPosition()
    onHeightChanged: refreshPosition()

    function scrollToRow(row, mode) {
        // A scroll still running is cut short; it settles first (onRunningChanged).
        scrollAnimation.stop()
        heldScrolls += 1
        const from = contentY
        positionViewAtIndex(row, mode)
        const to = contentY
        if (Math.abs(to - from) < 1) {
            settleScrolls()
            return
        }
        contentY = from
        scrollAnimation.to = to
        scrollAnimation.start()
    }

    Connections {
        target: list.controller
        function onScrollToRowRequested(row) {
            list.scrollToRow(row, ListView.Center)
        }
        // Newer events came in below what was read last: that stays at the bottom edge.
        function onScrollToRowAtStartRequested(row) {
            Qt.callLater(list.scrollToRow, row, ListView.Beginning)
        }
    }

    // Scrolls asked for by the page hold the read marker until they end, so rows flying past
    // are not counted as read.
    property int heldScrolls: 0

    function settleScrolls() {
        const held = heldScrolls
        heldScrolls = 0
        for (let i = 0; i < held; ++i) {
            if (controller)
                controller.scrollSettled()
        }
        Qt.callLater(reportVisibleRows)
    }

    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
        onRunningChanged: {
            if (!running)
                list.settleScrolls()
        }
    }

    // Each picture of an album row in gestures of its own, acting on that picture's event.
    // One component for the whole list: rows that are no albums make nothing of it.
    Component {
        id: albumEventWrapper
        ChatEventWrapper {
            objectName: "chat_album_event"
            nested: true
            controller: list.controller
            strings: list.appStrings
            colors: list.colors
            // The row's flags hold for every picture of the album (one sender, one room).
            flags: outer ? outer.flags : ({})
            selecting: list.controller ? list.controller.selectionMode : false
            swipeRightToLeft: list.swipeRightToLeft
            doubleTapToReact: list.doubleTapToReact
        }
    }

    component LoadMoreRow: Item {
        id: loadMore
        property bool busy: false
        property string arrow: ""
        signal pressed()
        width: list.width
        height: 40
        Button {
            objectName: "load_more_button"
            anchors.centerIn: parent
            flat: true
            enabled: !loadMore.busy
            font.pixelSize: Math.round(14 * list.textScale)
            text: (list.strings.loadMore || "") + (loadMore.busy ? "" : " " + loadMore.arrow)
            onClicked: loadMore.pressed()
        }
        BusyIndicator {
            objectName: "load_more_busy"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.horizontalCenter
            anchors.rightMargin: 60
            width: 24
            height: 24
            running: loadMore.busy
            visible: running
        }
    }

    // The newest end, at the bottom: who has read the newest item and who is typing, or
    // newer events not loaded yet.
    header: Item {
        readonly property bool live: list.rows ? list.rows.atLiveEnd : true
        width: list.width
        height: live ? liveRow.implicitHeight : future.height
        Column {
            id: liveRow
            visible: parent.live
            width: parent.width
            Label {
                objectName: "seen_by_row"
                width: parent.width
                visible: text.length > 0 && list.count > 0
                horizontalAlignment: Text.AlignRight
                rightPadding: 12
                font.pixelSize: Math.round(12 * list.textScale)
                elide: Text.ElideRight
                color: list.colors.textSecondary || "gray"
                text: list.rows ? list.rows.seenByText : ""
            }
            Row {
                id: typingRow
                objectName: "typing_row"
                readonly property string text: list.rows ? list.rows.typingText : ""
                readonly property string typist: list.rows && list.rows.typingName
                                                 ? list.rows.typingName : text
                visible: text.length > 0
                leftPadding: 12
                topPadding: 4
                bottomPadding: 4
                spacing: 8
                Loader {
                    objectName: "typing_avatar"
                    readonly property string name: typingRow.typist
                    anchors.verticalCenter: parent.verticalCenter
                    active: !!list.avatarHelper
                    sourceComponent: Avatar {
                        helper: list.avatarHelper
                        name: typingRow.typist
                        size: 24
                    }
                }
                Rectangle {
                    id: dots
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 24
                    radius: 12
                    color: list.colors.backgroundAlt || "#EEEEEE"
                    Row {
                        anchors.centerIn: parent
                        spacing: 4
                        Repeater {
                            model: 3
                            delegate: Rectangle {
                                id: dot
                                required property int index
                                width: 6
                                height: 6
                                radius: 3
                                color: list.colors.textSecondary || "gray"
                                opacity: 0.3
                                SequentialAnimation on opacity {
                                    running: typingRow.visible
                                    loops: Animation.Infinite
                                    PauseAnimation { duration: dot.index * 150 }
                                    NumberAnimation { from: 0.3; to: 1; duration: 300 }
                                    NumberAnimation { from: 1; to: 0.3; duration: 300 }
                                    PauseAnimation { duration: (2 - dot.index) * 150 }
                                }
                            }
                        }
                    }
                }
                Label {
                    objectName: "typing_text"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.min(list.width, 760) - 100)
                    font.pixelSize: Math.round(12 * list.textScale)
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    color: list.colors.textSecondary || "gray"
                    text: typingRow.text
                }
            }
        }
        LoadMoreRow {
            id: future
            objectName: "load_more_future"
            visible: !parent.live
            arrow: "↓"
            busy: list.rows ? list.rows.requestingFuture : false
            onPressed: list.controller.requestFuture()
        }
    }

    // The oldest end, at the top.
    footer: LoadMoreRow {
        objectName: "load_more_history"
        height: list.rows && list.rows.canRequestHistory ? 40 : 0
        visible: height > 0
        arrow: "↑"
        busy: list.rows ? list.rows.requestingHistory : false
        onPressed: list.controller.requestHistory()
    }

    delegate: Column {
        id: row
        required property int index
        required property var model
        width: ListView.view ? ListView.view.width : 0
        // Rose in as a message that arrived while the user sat at the newest end.
        property bool entryPlayed: false

        Component.onCompleted: {
            const rows = list.rows
            if (rows && typeof rows.takeEntryAnimation === "function"
                    && rows.takeEntryAnimation(row.model.itemKey || "")) {
                row.entryPlayed = true
                list.entryAnimationsPlayed += 1
                rise.start()
            }
        }

        Item {
            id: separator
            objectName: "date_separator"
            width: row.width
            height: row.model.showDateSeparator ? 36 * Math.max(1, list.textScale) : 0
            visible: height > 0
            opacity: 0
            Component.onCompleted: opacity = Qt.binding(() => separator.visible ? 1 : 0)
            Behavior on opacity { NumberAnimation { duration: 150 } }
            Rectangle {
                objectName: "date_chip"
                anchors.centerIn: parent
                width: chip.implicitWidth + 20
                height: chip.implicitHeight + 8
                radius: height / 2
                color: list.colors.backgroundAlt || "#EEEEEE"
                Label {
                    id: chip
                    anchors.centerIn: parent
                    font.weight: Font.Medium
                    font.pixelSize: Math.round(13 * list.textScale)
                    color: list.colors.textSecondary || "gray"
                    text: row.model.dateLabel || ""
                }
                TapHandler {
                    onTapped: {
                        if (list.controller)
                            list.controller.jumpToDate(row.model.originServerTs)
                    }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }

        ChatEventWrapper {
            id: wrapper
            objectName: "chat_event"
            width: row.width
            controller: list.controller
            strings: list.appStrings
            colors: list.colors
            eventId: row.model.eventId || ""
            kind: row.model.kind || ""
            status: row.model.status || ""
            flags: ({
                canEdit: !!row.model.canEdit,
                canPin: !!row.model.canPin,
                notRedacted: row.model.notRedacted !== false,
                canSend: !!row.model.canSend
            })
            selecting: list.controller ? list.controller.selectionMode : false
            swipeRightToLeft: list.swipeRightToLeft
            doubleTapToReact: list.doubleTapToReact
            transform: Translate { id: riseShift }

            MessageDelegate {
                width: wrapper.width
                display: list.controller ? list.controller.messageDisplay : null
                item: row.model
                olderEventId: list.rows ? list.rows.eventIdAt(row.index + 1) : ""
                newerEventId: list.rows ? list.rows.eventIdAt(row.index - 1) : ""
                strings: list.appStrings
                colors: list.colors
                wide: list.wide
                textScale: list.textScale
                selectionMode: wrapper.selecting
                eventWrapper: albumEventWrapper
                onReplyRequested: (eventId) => list.controller.replyAction(eventId)
                onSelectionToggled: (eventId) => list.controller.toggleEventSelection(eventId)
                onFoldToggled: (eventId) => list.controller.toggleEventRun(eventId,
                                                                           !row.model.foldExpanded)
                onJumpRequested: (eventId) => list.controller.scrollToEventId(eventId)
            }
        }

        ParallelAnimation {
            id: rise
            NumberAnimation {
                target: riseShift
                property: "y"
                from: 24
                to: 0
                duration: 150
                easing.type: Easing.OutCubic
            }
            NumberAnimation {
                target: wrapper
                property: "opacity"
                from: 0
                to: 1
                duration: 150
            }
        }
    }
}
