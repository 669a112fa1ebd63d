pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The in-chat search's second row under the composer while the page column is too narrow
// for the whole bar: the person searched (a tap on their name picks another) or the person
// button, jump to date, and the "3 of 30+" counter at the end.
RowLayout {
    id: bar
    objectName: "chat_search_compact_bar"

    required property ChatPageController controller
    readonly property ChatSearchController search: controller.search
    readonly property int buttonSize: 44
    readonly property int minimumHeight: 48
    readonly property int sidePadding: 6
    readonly property int counterGap: 12
    readonly property int chipMaximumWidth: 170
    readonly property int dateIconSize: 20

    height: Math.max(minimumHeight, implicitHeight)
    spacing: Theme.spacingSmall

    HeaderIconButton {
        objectName: "chat_search_compact_sender"
        Layout.leftMargin: bar.sidePadding
        Layout.preferredWidth: bar.buttonSize
        Layout.preferredHeight: bar.buttonSize
        visible: bar.search.senderId === ""
        iconName: "person_outline"
        tip: qsTrId("chatSearchPerson")
        onClicked: bar.controller.pickSearchSender()
    }
    ItemDelegate {
        objectName: "chat_search_compact_sender_chip"
        Layout.leftMargin: bar.sidePadding
        Layout.maximumWidth: bar.chipMaximumWidth
        visible: bar.search.senderId !== ""
        contentItem: Label {
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.accent
            font.weight: Font.DemiBold
            text: bar.search.senderName
        }
        onClicked: bar.controller.pickSearchSender()
    }
    HeaderIconButton {
        objectName: "chat_search_compact_date"
        Layout.preferredWidth: bar.buttonSize
        Layout.preferredHeight: bar.buttonSize
        iconName: "calendar_today"
        iconSize: bar.dateIconSize
        tip: qsTrId("chatJumpToDate")
        onClicked: bar.controller.jumpToDate()
    }
    Label {
        objectName: "chat_search_compact_counter"
        Layout.fillWidth: true
        Layout.rightMargin: bar.counterGap
        horizontalAlignment: Text.AlignRight
        textFormat: Text.PlainText
        elide: Text.ElideLeft
        color: Theme.textSecondary
        text: bar.search.counterText
    }
}
