pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The in-chat search under the app bar: the person searched (Backspace in the empty field
// or the chip's remove button drops them; the person button picks one), the field, the
// "3 of 30+" counter, older and newer, jump to date, and close. Enter steps to the next older
// hit, Shift+Enter to the next newer one.
RowLayout {
    id: bar
    objectName: "chat_search_bar"

    required property ChatPageController controller
    readonly property ChatSearchController search: controller.search
    // The field the search shortcut focuses.
    readonly property Item fieldItem: field
    // In a narrow page column the counter, the person and the date move to the compact row
    // under the composer.
    property bool compact: false

    function focusField() {
        field.forceActiveFocus()
        field.selectAll()
    }

    spacing: Theme.spacingSmall

    Connections {
        target: bar.search
        function onFocusRequested() { bar.focusField() }
    }

    RowLayout {
        objectName: "chat_search_sender_chip"
        visible: bar.search.senderId !== "" && !bar.compact
        Layout.leftMargin: Theme.spacingSmall
        spacing: 0
        Label {
            textFormat: Text.PlainText
            elide: Text.ElideRight
            Layout.maximumWidth: 140
            color: Theme.accent
            font.weight: Font.DemiBold
            text: bar.search.senderName
        }
        HeaderIconButton {
            objectName: "chat_search_sender_remove"
            iconName: "cancel"
            tip: qsTrId("chatSearchEveryone")
            onClicked: bar.search.setSender("")
        }
    }

    TextField {
        id: field
        objectName: "chat_page_search_field"
        Layout.fillWidth: true
        placeholderText: qsTrId("chatSearchHint")
        text: bar.search.queryText
        onTextEdited: bar.search.setQueryText(text)
        Keys.onPressed: (event) => {
            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                    && field.preeditText === "") {
                bar.search.submit((event.modifiers & Qt.ShiftModifier) !== 0)
                event.accepted = true
            } else if (event.key === Qt.Key_Backspace && field.text === "") {
                event.accepted = bar.search.backspaceInEmptyField()
            } else if (event.key === Qt.Key_Escape) {
                event.accepted = bar.controller.closeSearch()
            }
        }
    }

    Label {
        objectName: "chat_search_counter"
        visible: text !== "" && !bar.compact
        textFormat: Text.PlainText
        color: Theme.textSecondary
        text: bar.search.counterText
    }

    BusyIndicator {
        visible: bar.search.busy
        running: visible
        Layout.preferredWidth: Theme.iconStandard
        Layout.preferredHeight: Theme.iconStandard
    }

    Button {
        objectName: "chat_search_further_back"
        visible: bar.search.searchFurtherBack
        flat: true
        text: qsTrId("chatSearchFurtherBack")
        onClicked: bar.search.goOlder()
    }

    HeaderIconButton {
        objectName: "chat_search_older"
        iconName: "keyboard_arrow_up"
        tip: qsTrId("chatSearchOlder")
        enabled: bar.search.canGoOlder
        onClicked: bar.search.goOlder()
    }
    HeaderIconButton {
        objectName: "chat_search_newer"
        iconName: "keyboard_arrow_down"
        tip: qsTrId("chatSearchNewer")
        enabled: bar.search.canGoNewer
        onClicked: bar.search.goNewer()
    }
    HeaderIconButton {
        objectName: "chat_search_sender"
        visible: !bar.compact
        iconName: bar.search.senderId !== "" ? "person" : "person_outline"
        tip: qsTrId("chatSearchPerson")
        onClicked: bar.controller.pickSearchSender()
    }
    HeaderIconButton {
        objectName: "chat_search_date"
        visible: !bar.compact
        iconName: "calendar_today"
        tip: qsTrId("chatJumpToDate")
        onClicked: bar.controller.jumpToDate()
    }
    HeaderIconButton {
        objectName: "chat_search_close"
        iconName: "close"
        tip: qsTrId("close")
        onClicked: bar.controller.closeSearch()
    }
}
