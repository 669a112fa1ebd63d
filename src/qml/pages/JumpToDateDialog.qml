import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "../components"

// The day picker of a jump to a date: a month calendar between a first and a last day (local
// midnights in milliseconds). ask() opens it; it answers once, with picked(dayMs) or, when it
// closes any other way (Cancel, Escape, a tap outside), with cancelled().
AppSheet {
    id: dialog
    objectName: "jump_to_date_dialog"

    property var strings: ({})
    property real firstDayMs: 0
    property real lastDayMs: 0
    property real selectedDayMs: 0
    property int shownYear: new Date().getFullYear()
    property int shownMonth: new Date().getMonth()
    property bool answered: false

    signal picked(real dayMs)
    signal cancelled()

    function startOfDay(ms) {
        const d = new Date(ms)
        return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime()
    }

    function ask(firstMs, initialMs, lastMs) {
        firstDayMs = startOfDay(firstMs)
        lastDayMs = startOfDay(lastMs)
        selectedDayMs = Math.min(Math.max(startOfDay(initialMs), firstDayMs), lastDayMs)
        const shown = new Date(selectedDayMs)
        shownYear = shown.getFullYear()
        shownMonth = shown.getMonth()
        answered = false
        open()
    }

    function monthIndex(year, month) {
        return year * 12 + month
    }

    readonly property bool canGoBack: {
        const first = new Date(firstDayMs)
        return monthIndex(shownYear, shownMonth) > monthIndex(first.getFullYear(), first.getMonth())
    }
    readonly property bool canGoForward: {
        const last = new Date(lastDayMs)
        return monthIndex(shownYear, shownMonth) < monthIndex(last.getFullYear(), last.getMonth())
    }

    function showMonth(delta) {
        const index = monthIndex(shownYear, shownMonth) + delta
        shownYear = Math.floor(index / 12)
        shownMonth = index % 12
    }

    function jump() {
        answered = true
        close()
        picked(selectedDayMs)
    }

    onClosed: {
        if (!answered) {
            answered = true
            cancelled()
        }
    }

    focus: true
    contentHeightWanted: content.implicitHeight + 40

    contentItem: FocusScope {
        focus: true
        Keys.onReturnPressed: dialog.jump()
        Keys.onEnterPressed: dialog.jump()

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12

            Label {
                objectName: "jump_to_date_title"
                Layout.fillWidth: true
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: dialog.colors.textPrimary || "black"
                text: dialog.strings.chatJumpToDate || ""
            }
            RowLayout {
                Layout.fillWidth: true
                ToolButton {
                    objectName: "jump_to_date_previous_month"
                    enabled: dialog.canGoBack
                    text: "‹"
                    onClicked: dialog.showMonth(-1)
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    color: dialog.colors.textPrimary || "black"
                    text: grid.locale.standaloneMonthName(dialog.shownMonth) + " " + dialog.shownYear
                }
                ToolButton {
                    objectName: "jump_to_date_next_month"
                    enabled: dialog.canGoForward
                    text: "›"
                    onClicked: dialog.showMonth(1)
                }
            }
            DayOfWeekRow {
                Layout.fillWidth: true
                locale: grid.locale
                delegate: Label {
                    required property string shortName
                    horizontalAlignment: Text.AlignHCenter
                    color: dialog.colors.textSecondary || "gray"
                    text: shortName
                }
            }
            MonthGrid {
                id: grid
                objectName: "jump_to_date_month"
                Layout.fillWidth: true
                year: dialog.shownYear
                month: dialog.shownMonth
                delegate: Label {
                    id: cell
                    required property var model
                    readonly property real dayMs: new Date(model.year, model.month, model.day).getTime()
                    readonly property bool selectable: model.month === grid.month
                                                       && dayMs >= dialog.firstDayMs
                                                       && dayMs <= dialog.lastDayMs
                    readonly property bool selected: dayMs === dialog.selectedDayMs
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    opacity: selectable ? 1 : 0.35
                    color: selected ? (dialog.colors.onAccent || "white")
                                    : (dialog.colors.textPrimary || "black")
                    text: model.day
                    background: Rectangle {
                        radius: height / 2
                        color: cell.selected ? (dialog.colors.accent || "#2a6df4") : "transparent"
                    }
                }
                onClicked: date => {
                    const ms = new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime()
                    if (date.getMonth() === grid.month && ms >= dialog.firstDayMs
                            && ms <= dialog.lastDayMs) {
                        dialog.selectedDayMs = ms
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Button {
                    objectName: "jump_to_date_cancel_button"
                    flat: true
                    text: dialog.strings.cancel || ""
                    onClicked: dialog.close()
                }
                Button {
                    objectName: "jump_to_date_jump_button"
                    text: dialog.strings.chatJump || ""
                    onClicked: dialog.jump()
                }
            }
        }
    }
}
