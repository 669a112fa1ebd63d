pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The day picker of a jump to a date: a month calendar between a first and a last day (local
// midnights in milliseconds). ask() opens it; it answers once, with picked(dayMs) or, when it
// closes any other way (Cancel, Escape, a tap outside), with cancelled().
AppSheet {
    id: dialog
    objectName: "jump_to_date_dialog"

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

    // The days the month's grid shows (JavaScript records of the view).
    readonly property var monthCells: {
        const first = new Date(shownYear, shownMonth, 1)
        const offset = (first.getDay() - Qt.locale().firstDayOfWeek + 7) % 7
        const cells = []
        for (let i = 0; i < 42; ++i) {
            const day = new Date(shownYear, shownMonth, 1 - offset + i)
            cells.push({ day: day.getDate(), month: day.getMonth(), ms: day.getTime() })
        }
        return cells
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
    contentHeightWanted: content.implicitHeight + 2 * Theme.dialogPadding

    // The sheet's content (its children go into the popup's contentItem).
    FocusScope {
        anchors.fill: parent
        focus: true
        Keys.onReturnPressed: dialog.jump()
        Keys.onEnterPressed: dialog.jump()

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: Theme.dialogPadding
            spacing: Theme.spacingMedium

            SheetHeader {
                objectName: "jump_to_date_title"
                Layout.fillWidth: true
                edgeMargin: 0
                title: qsTrId("chatJumpToDate")
            }
            RowLayout {
                Layout.fillWidth: true
                ToolButton {
                    id: previousMonth
                    objectName: "jump_to_date_previous_month"
                    enabled: dialog.canGoBack
                    contentItem: AppIcon {
                        name: "chevron_left"
                        color: previousMonth.palette.buttonText
                        opacity: previousMonth.enabled ? 1 : 0.4
                    }
                    onClicked: dialog.showMonth(-1)
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.textPrimary
                    text: Qt.locale().standaloneMonthName(dialog.shownMonth) + " " + dialog.shownYear
                }
                ToolButton {
                    id: nextMonth
                    objectName: "jump_to_date_next_month"
                    enabled: dialog.canGoForward
                    contentItem: AppIcon {
                        name: "chevron_right"
                        color: nextMonth.palette.buttonText
                        opacity: nextMonth.enabled ? 1 : 0.4
                    }
                    onClicked: dialog.showMonth(1)
                }
            }
            DayOfWeekRow {
                Layout.fillWidth: true
                delegate: Label {
                    required property string shortName
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.textSecondary
                    text: shortName
                }
            }
            // Six weeks from the week of the month's first day, in the locale's order.
            Grid {
                id: grid
                objectName: "jump_to_date_month"
                Layout.fillWidth: true
                columns: 7
                rowSpacing: Theme.spacingCompact
                Repeater {
                    model: dialog.monthCells
                    delegate: Label {
                        id: cell
                        // A record of dialog.monthCells.
                        required property var modelData
                        readonly property bool selectable: modelData.month === dialog.shownMonth
                                                           && modelData.ms >= dialog.firstDayMs
                                                           && modelData.ms <= dialog.lastDayMs
                        readonly property bool selected: modelData.ms === dialog.selectedDayMs
                        width: grid.width / 7
                        height: implicitHeight + 2 * Theme.spacingCompact
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        opacity: selectable ? 1 : 0.35
                        color: selected ? Theme.onAccent : Theme.textPrimary
                        text: modelData.day
                        background: Rectangle {
                            anchors.centerIn: parent
                            width: Math.min(parent.width, parent.height)
                            height: width
                            radius: height / 2
                            color: cell.selected ? Theme.accent : "transparent"
                        }
                        TapHandler {
                            enabled: cell.selectable
                            onTapped: dialog.selectedDayMs = cell.modelData.ms
                        }
                    }
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: Theme.spacingSmall
                Button {
                    objectName: "jump_to_date_cancel_button"
                    flat: true
                    text: qsTrId("cancel")
                    onClicked: dialog.close()
                }
                Button {
                    objectName: "jump_to_date_jump_button"
                    text: qsTrId("chatJump")
                    onClicked: dialog.jump()
                }
            }
        }
    }
}
