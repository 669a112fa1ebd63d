pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// The chat's timeline, newest at the bottom: a date chip above the first item of a day,
// "Load more…" rows at the ends of the loaded window, one message tile per row wrapped in the
// message gestures, and under the newest item who has read it and who is typing. It tells the
// page which rows are read on screen, so the read marker follows what is seen.
ListView {
    id: list
    objectName: "chat_timeline"

    required property ChatPageController controller
    property AvatarHelper avatarHelper: null
    property bool wide: true
    // The composer's height once it is laid out (0 before), which the list keeps clear.
    property real composerHeight: 0
    // How high the page's header and the bars under it cover the list's top: the list runs on
    // under them, keeps its oldest row clear of them and counts no row behind them as read.
    property real coveredTop: 0
    // What the list keeps clear under its newest row before the composer is laid out.
    readonly property int composerFallbackHeight: wide ? 88 : 72
    // The busy mark of a "Load more…" row, left of the row's centre.
    readonly property int loadMoreBusyOffset: 60
    readonly property int typingDotSize: 6
    readonly property TimelineModel rows: controller.timeline
    readonly property real textScale: controller.fontSizeFactor > 0 ? controller.fontSizeFactor
                                                                    : 1
    readonly property bool swipeRightToLeft: controller.swipeRightToLeftToReply
    readonly property bool doubleTapToReact: controller.doubleTapToReact
    // How many tiles rose in as newly arrived messages (for tests and diagnostics).
    property int entryAnimationsPlayed: 0
    // Within 24 pixels of the newest end, or not laid out yet.
    readonly property real distanceFromNewestEnd:
        Math.max(0, originY + contentHeight + bottomMargin - height - contentY)
    readonly property bool nearNewestEnd: height <= 0 || count === 0 || atYEnd
                                          || distanceFromNewestEnd <= 24

    verticalLayoutDirection: ListView.BottomToTop
    clip: true
    spacing: Theme.spacingTiny
    cacheBuffer: 600
    reuseItems: false
    boundsBehavior: Flickable.StopAtBounds
    topMargin: coveredTop > 0 ? coveredTop : Theme.spacingMedium
    bottomMargin: Theme.spacingSmall
                  + (composerHeight > 0 ? composerHeight : composerFallbackHeight)
    model: rows

    onNearNewestEndChanged: publishNearNewestEnd()
    onRowsChanged: publishNearNewestEnd()

    function publishNearNewestEnd() {
        if (rows.nearNewestEnd !== nearNewestEnd)
            rows.nearNewestEnd = nearNewestEnd
    }

    // Rows of the reading band, the list below what covers its top: in the band by at least
    // half of it (or whole when shorter).
    function reportVisibleRows() {
        if (count === 0)
            return
        const visible = []
        const bandTop = Math.min(coveredTop, height)
        const band = height - bandTop
        let first = indexAt(width / 2, contentY + bandTop + 1)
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
            const shown = Math.min(top + item.height, height) - Math.max(top, bandTop)
            if (shown > 0 && shown >= Math.min(item.height, band / 2) - 1)
                visible.push(i)
        }
        controller.reportVisibleRows(visible)
    }

    // The newest message above the composer: the first row at the bottom edge leaves the
    // margin the composer covers, so the list goes on to its very end.
    function positionAtNewest() {
        positionViewAtBeginning()
        contentY = Math.max(contentY, originY + contentHeight + bottomMargin - height)
        refreshPosition()
    }

    function loadHistory() {
        controller.requestHistory()
    }

    function refreshPosition() {
        controller.scrolled(nearNewestEnd)
        visibleRowsReport.restart()
        if (atYBeginning && count > 0 && rows.loadsHistoryByItself())
            historyLoad.restart()
    }

    // Run once control is back in the event loop, however often they were asked for.
    Timer {
        id: visibleRowsReport
        interval: 0
        onTriggered: list.reportVisibleRows()
    }
    Timer {
        id: historyLoad
        interval: 0
        onTriggered: list.loadHistory()
    }
    Timer {
        id: newestPosition
        interval: 0
        onTriggered: list.positionAtNewest()
    }
    Timer {
        id: scrollToStart
        property int row: -1
        interval: 0
        onTriggered: list.scrollToRow(row, ListView.Beginning)
    }

    // The composer growing (its reply or edit bar, more lines) lifts the newest rows with it
    // when the list sat at them, so the composer never covers the last message.
    property real keptBottomMargin: 0
    // Where the newest end was when the list last laid out: a row there that grows (the
    // readers' avatars arriving under the newest message, a picture sizing itself) lifts the
    // list with it when the list sat at that end.
    property real keptNewestEnd: 0
    Component.onCompleted: {
        keptBottomMargin = bottomMargin
        keptNewestEnd = originY + contentHeight
    }
    function followNewestEnd() {
        const before = keptNewestEnd + bottomMargin - height - contentY
        keptNewestEnd = originY + contentHeight
        if (before <= 24 && before > -1 && !dragging && !flicking && count > 0
                && distanceFromNewestEnd > 0.5)
            newestPosition.restart()
    }
    onContentHeightChanged: followNewestEnd()
    onOriginYChanged: followNewestEnd()
    onBottomMarginChanged: {
        const before = originY + contentHeight + keptBottomMargin - height - contentY
        keptBottomMargin = bottomMargin
        if (before <= 24)
            positionAtNewest()
    }

    onContentYChanged: refreshPosition()
    onCountChanged: refreshPosition()
    onHeightChanged: refreshPosition()

    // The part of the list neither the header and its bars nor the composer cover.
    readonly property real shownTop: Math.min(coveredTop, height)
    readonly property real shownBottom:
        Math.max(shownTop, height - (composerHeight > 0 ? composerHeight : composerFallbackHeight))

    // The row's middle at the middle of the uncovered part, as far as the list's ends allow
    // (the list's own centring is on its whole height, part of it under the header).
    function centreRow(row) {
        positionViewAtIndex(row, ListView.Center)
        const item = itemAtIndex(row)
        const first = originY - topMargin
        const last = originY + contentHeight + bottomMargin - height
        if (!item || last < first)
            return
        const middle = item.mapToItem(list.contentItem, 0, 0).y + item.height / 2
        contentY = Math.max(first, Math.min(last, middle - (shownTop + shownBottom) / 2))
    }

    function scrollToRow(row, mode) {
        // A scroll still running is cut short; it settles first (onRunningChanged).
        scrollAnimation.stop()
        heldScrolls += 1
        const from = contentY
        if (mode === ListView.Center)
            centreRow(row)
        else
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
        function onScrollToRowRequested(row: int) {
            list.scrollToRow(row, ListView.Center)
        }
        function onScrollToNewestRequested() {
            list.positionAtNewest()
            // Once rows of a timeline opened anew are laid out, too.
            newestPosition.restart()
        }
        // Newer events came in below what was read last: that stays at the bottom edge.
        function onScrollToRowAtStartRequested(row: int) {
            scrollToStart.row = row
            scrollToStart.restart()
        }
    }

    // Scrolls asked for by the page hold the read marker until they end, so rows flying past
    // are not counted as read.
    property int heldScrolls: 0

    function settleScrolls() {
        const held = heldScrolls
        heldScrolls = 0
        for (let i = 0; i < held; ++i)
            controller.scrollSettled()
        visibleRowsReport.restart()
    }

    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: Theme.durationScroll
        easing: Theme.easingMove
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
            // What may be done with this picture's own event.
            flags: list.controller.itemFlags(eventId)
            selecting: list.controller.selection.active
            swipeRightToLeft: list.swipeRightToLeft
            doubleTapToReact: list.doubleTapToReact
        }
    }

    component LoadMoreRow: Item {
        id: loadMore
        property bool busy: false
        // The Material icon beside the label.
        property string icon: ""
        signal pressed()
        implicitWidth: list.width
        implicitHeight: 40
        Button {
            id: loadMoreButton
            objectName: "load_more_button"
            anchors.centerIn: parent
            flat: true
            enabled: !loadMore.busy
            font.pixelSize: Math.round(Theme.textBody * list.textScale)
            text: qsTrId("chatLoadMore")
            contentItem: Row {
                spacing: Theme.spacingXSmall
                Label {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: loadMoreButton.text
                    font: loadMoreButton.font
                    color: loadMoreButton.palette.buttonText
                }
                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !loadMore.busy
                    name: loadMore.icon
                    size: loadMoreButton.font.pixelSize + 2
                    color: loadMoreButton.palette.buttonText
                }
            }
            onClicked: loadMore.pressed()
        }
        ProgressBox {
            objectName: "load_more_busy"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.horizontalCenter
            anchors.rightMargin: list.loadMoreBusyOffset
            width: Theme.iconStandard
            height: Theme.iconStandard
            visible: loadMore.busy
        }
    }

    // The ends of the list, made by the list in slots of their own (ViewSlots).
    header: ViewSlots.slot
    footer: ViewSlots.slot
    onHeaderItemChanged: {
        const slot = headerItem as BoundLoader
        if (slot)
            slot.sourceComponent = newestEnd
    }
    onFooterItemChanged: {
        const slot = footerItem as BoundLoader
        if (slot)
            slot.sourceComponent = oldestEnd
    }

    // The newest end, at the bottom: who has read the newest item and who is typing, or
    // newer events not loaded yet.
    Component {
        id: newestEnd
        Item {
            readonly property bool live: list.rows.atLiveEnd
            implicitWidth: list.width
            implicitHeight: live ? liveRow.implicitHeight : future.implicitHeight
            Column {
                id: liveRow
                visible: parent.live
                width: parent.width
                // Who has read the newest item: seven avatars and the number of the rest, on
                // the right under the user's own message.
                Item {
                    id: seenBy
                    objectName: "seen_by_row"
                    width: parent.width
                    visible: list.rows.seenByAvatars.length > 0 && list.count > 0
                    implicitHeight: visible ? seenByFlow.implicitHeight + 2 * Theme.spacingXSmall : 0
                    Flow {
                        id: seenByFlow
                        objectName: "seen_by_avatars"
                        anchors.right: list.rows.seenByOwnMessage ? parent.right : undefined
                        anchors.left: list.rows.seenByOwnMessage ? undefined : parent.left
                        anchors.leftMargin: Theme.spacingRelaxed
                        anchors.rightMargin: Theme.spacingRelaxed
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Theme.spacingXSmall
                        Repeater {
                            model: list.rows.seenByAvatars
                            delegate: BoundLoader {
                                id: reader
                                required property var modelData
                                objectName: "seen_by_" + modelData.userId
                                active: list.avatarHelper !== null
                                sourceComponent: Avatar {
                                    helper: list.avatarHelper
                                    name: reader.modelData.name
                                    uri: reader.modelData.avatarUrl
                                    size: Theme.iconSmall
                                }
                            }
                        }
                        Rectangle {
                            objectName: "seen_by_more"
                            visible: list.rows.seenByMore > 0
                            width: moreLabel.implicitWidth + 2 * Theme.spacingXSmall
                            height: moreLabel.implicitHeight + Theme.spacingTiny
                            radius: height / 2
                            color: Theme.backgroundAlt
                            Label {
                                id: moreLabel
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.textBadge
                                color: Theme.textSecondary
                                text: "+" + list.rows.seenByMore
                            }
                        }
                    }
                }
                // Rises in while someone types and sinks away after.
                AnimatedItemTransition {
                    objectName: "typing_row_transition"
                    width: parent.width
                    shown: list.rows.typingText !== ""
                    kind: 2
                    sizeAnimation: true
                    Row {
                        id: typingRow
                        objectName: "typing_row"
                        // Who typed last, still shown while the row goes.
                        property string text
                        property string typist
                        Binding on text {
                            when: list.rows.typingText !== ""
                            value: list.rows.typingText
                            restoreMode: Binding.RestoreNone
                        }
                        Binding on typist {
                            when: list.rows.typingText !== ""
                            value: list.rows.typingName !== "" ? list.rows.typingName
                                                               : list.rows.typingText
                            restoreMode: Binding.RestoreNone
                        }
                        visible: text.length > 0
                        leftPadding: Theme.spacingMedium
                        topPadding: Theme.spacingXSmall
                        bottomPadding: Theme.spacingXSmall
                        spacing: Theme.spacingSmall
                        BoundLoader {
                            objectName: "typing_avatar"
                            readonly property string name: typingRow.typist
                            anchors.verticalCenter: parent.verticalCenter
                            // A direct chat's partner is known: no avatar.
                            visible: list.controller.directChatPartnerId === ""
                            active: list.avatarHelper !== null && visible
                            sourceComponent: Avatar {
                                helper: list.avatarHelper
                                name: typingRow.typist
                                size: Theme.avatarSmall
                            }
                        }
                        Rectangle {
                            id: dots
                            anchors.verticalCenter: parent.verticalCenter
                            width: typingDots.implicitWidth + 2 * Theme.spacingSmall
                            height: Math.max(typingDots.implicitHeight, Theme.avatarSmall)
                            radius: height / 2
                            color: Theme.backgroundAlt
                            TypingDots {
                                id: typingDots
                                objectName: "typing_row_dots"
                                anchors.centerIn: parent
                                running: typingRow.visible
                                color: Theme.textSecondary
                                dotSize: list.typingDotSize
                            }
                        }
                        Label {
                            objectName: "typing_text"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, Math.min(list.width, 760) - 100)
                            font.pixelSize: Math.round(Theme.textSmall * list.textScale)
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            text: typingRow.text
                        }
                    }
                }
            }
            LoadMoreRow {
                id: future
                objectName: "load_more_future"
                visible: !parent.live
                icon: "arrow_downward"
                busy: list.rows.requestingFuture
                onPressed: list.controller.requestFuture()
            }
        }
    }

    // The oldest end, at the top.
    Component {
        id: oldestEnd
        LoadMoreRow {
            objectName: "load_more_history"
            implicitHeight: list.rows.canRequestHistory ? 40 : 0
            visible: implicitHeight > 0
            icon: "arrow_upward"
            busy: list.rows.requestingHistory
            onPressed: list.controller.requestHistory()
        }
    }

    delegate: Column {
        id: row
        // The row's roles (TimelineModel).
        required property int index
        required property string itemKey
        required property string eventId
        required property string body
        required property real originServerTs
        required property bool showDateSeparator
        required property string dateLabel
        required property bool folded
        required property bool foldToggle
        required property bool foldExpanded
        // The album's events as event JSON (untyped server data).
        required property var albumEvents
        required property bool selected
        required property bool highlighted
        required property int rendered
        required property timelineItemFlags flags

        width: ListView.view ? ListView.view.width : 0
        // Rose in as a message that arrived while the user sat at the newest end.
        property bool entryPlayed: false

        Component.onCompleted: {
            if (list.rows.takeEntryAnimation(row.itemKey)) {
                row.entryPlayed = true
                list.entryAnimationsPlayed += 1
                rise.start()
            }
        }

        Item {
            id: separator
            objectName: "date_separator"
            width: row.width
            height: row.showDateSeparator ? 36 * Math.max(1, list.textScale) : 0
            visible: height > 0
            opacity: 0
            Component.onCompleted: opacity = Qt.binding(() => separator.visible ? 1 : 0)
            Behavior on opacity { NumberAnimation { duration: Theme.durationShort } }
            Rectangle {
                objectName: "date_chip"
                anchors.centerIn: parent
                width: chip.implicitWidth + 2 * Theme.spacingRelaxed
                height: chip.implicitHeight + 2 * Theme.spacingXSmall
                radius: height / 2
                color: Theme.backgroundAlt
                Label {
                    id: chip
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    font.weight: Font.Medium
                    font.pixelSize: Math.round(Theme.textLabel * list.textScale)
                    color: Theme.textSecondary
                    text: row.dateLabel
                }
                TapHandler {
                    onTapped: list.controller.jumpToDate(row.originServerTs)
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }

        ChatEventWrapper {
            id: wrapper
            objectName: "chat_event"
            width: row.width
            controller: list.controller
            eventId: row.eventId
            flags: row.flags
            selecting: list.controller.selection.active
            swipeRightToLeft: list.swipeRightToLeft
            doubleTapToReact: list.doubleTapToReact
            avatarHelper: list.avatarHelper
            transform: Translate { id: riseShift }

            MessageDelegate {
                width: wrapper.width
                display: list.controller.messageDisplay
                avatarHelper: list.avatarHelper
                eventId: row.eventId
                body: row.body
                folded: row.folded
                foldToggle: row.foldToggle
                albumEvents: row.albumEvents
                selected: row.selected
                highlighted: row.highlighted
                rendered: row.rendered
                olderEventId: list.rows.eventIdAt(row.index + 1)
                newerEventId: list.rows.eventIdAt(row.index - 1)
                wide: list.wide
                textScale: list.textScale
                selectionMode: wrapper.selecting
                eventWrapper: albumEventWrapper
                onReplyRequested: (eventId) => list.controller.replyAction(eventId)
                onSelectionToggled: (eventId) => list.controller.selection.toggle(eventId)
                onFoldToggled: (eventId) => list.controller.toggleEventRun(eventId,
                                                                           !row.foldExpanded)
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
                duration: Theme.durationShort
                easing: Theme.easingMove
            }
            NumberAnimation {
                target: wrapper
                property: "opacity"
                from: 0
                to: 1
                duration: Theme.durationShort
            }
        }
    }
}
