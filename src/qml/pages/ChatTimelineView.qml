import QtQuick
import QtQuick.Controls
import "../message_view"

// The chat's timeline, newest at the bottom: a date chip above the first item of a day,
// "Load more…" rows at the ends of the loaded window, and one message tile per row. It tells
// the page which rows are read on screen, so the read marker follows what is seen.
ListView {
    id: list
    objectName: "chat_timeline"

    property var controller: null
    property var colors: ({})
    property var appStrings: ({})
    property bool wide: true
    readonly property var strings: controller ? controller.strings : ({})
    readonly property var rows: controller ? controller.timeline : null

    verticalLayoutDirection: ListView.BottomToTop
    clip: true
    spacing: 2
    cacheBuffer: 600
    boundsBehavior: Flickable.StopAtBounds
    model: rows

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

    Connections {
        target: list.controller
        function onScrollToRowRequested(row) {
            // A scroll still running is cut short; it settles first (onRunningChanged).
            scrollAnimation.stop()
            list.heldScrolls += 1
            const from = list.contentY
            list.positionViewAtIndex(row, ListView.Center)
            const to = list.contentY
            if (Math.abs(to - from) < 1) {
                list.settleScrolls()
                return
            }
            list.contentY = from
            scrollAnimation.to = to
            scrollAnimation.start()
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

    // The newest end, at the bottom: who has read the newest item and who is typing, or
    // newer events not loaded yet.
    header: Item {
        readonly property bool live: list.rows ? list.rows.atLiveEnd : true
        width: list.width
        height: live ? liveRow.implicitHeight : 40
        Column {
            id: liveRow
            visible: parent.live
            width: parent.width
            Label {
                objectName: "seen_by_row"
                width: parent.width
                visible: text.length > 0
                horizontalAlignment: Text.AlignRight
                rightPadding: 12
                font.pixelSize: 12
                elide: Text.ElideRight
                color: list.colors.textSecondary || "gray"
                text: list.rows ? list.rows.seenByText : ""
            }
            Label {
                objectName: "typing_row"
                width: Math.min(parent.width, 760)
                visible: text.length > 0
                leftPadding: 12
                font.pixelSize: 12
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: list.colors.textSecondary || "gray"
                text: list.rows ? list.rows.typingText : ""
            }
        }
        Button {
            anchors.centerIn: parent
            visible: !parent.live
            flat: true
            enabled: list.rows ? !list.rows.requestingFuture : false
            text: (list.strings.loadMore || "") + " ↓"
            onClicked: list.controller.requestFuture()
        }
    }

    // The oldest end, at the top.
    footer: Item {
        width: list.width
        height: list.rows && list.rows.canRequestHistory ? 40 : 0
        visible: height > 0
        Button {
            anchors.centerIn: parent
            flat: true
            enabled: list.rows ? !list.rows.requestingHistory : false
            text: (list.strings.loadMore || "") + " ↑"
            onClicked: list.controller.requestHistory()
        }
    }

    delegate: Column {
        id: row
        required property int index
        required property var model
        width: ListView.view ? ListView.view.width : 0

        Item {
            objectName: "date_separator"
            width: row.width
            height: row.model.showDateSeparator ? 36 : 0
            visible: height > 0
            Rectangle {
                anchors.centerIn: parent
                width: chip.implicitWidth + 20
                height: 24
                radius: 12
                color: list.colors.backgroundAlt || "#EEEEEE"
                Label {
                    id: chip
                    anchors.centerIn: parent
                    font.weight: Font.Medium
                    color: list.colors.textSecondary || "gray"
                    text: row.model.dateLabel
                }
            }
        }

        MessageDelegate {
            width: row.width
            display: list.controller ? list.controller.messageDisplay : null
            item: row.model
            olderEventId: list.rows ? list.rows.eventIdAt(row.index + 1) : ""
            newerEventId: list.rows ? list.rows.eventIdAt(row.index - 1) : ""
            strings: list.appStrings
            colors: list.colors
            wide: list.wide
            selectionMode: list.controller ? list.controller.selectionMode : false
            onReplyRequested: (eventId) => list.controller.replyTo(eventId)
            onSelectionToggled: (eventId) => list.controller.toggleSelection(eventId)
            onFoldToggled: (eventId) => list.controller.toggleFold(eventId)
            onJumpRequested: (eventId) => {
                const target = list.rows.rowOfEvent(eventId)
                if (target >= 0)
                    list.positionViewAtIndex(target, ListView.Center)
            }
        }
    }
}
