pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The calls tab: the account's call log, all or the missed calls, with calling back, the chats
// and their details, a new call and clearing the log.
Item {
    id: page
    objectName: "calls_page"

    required property ChatApp app
    // The window's wide layout.
    property bool wide: false
    // The active account's; a view test hands in its own.
    property CallsPageController controller: app.createCallsPage(page)
    readonly property int wideAvatarSize: 44
    readonly property int narrowAvatarSize: 40
    readonly property int menuButtonSize: 44
    readonly property int emptyIconSize: 64
    readonly property int arrowSlot: 24
    readonly property int rowHeight: 64
    readonly property int dividerStart: 86
    readonly property int dividerEnd: 16

    Binding {
        target: page.controller
        property: "wide"
        value: page.wide
        when: page.controller !== null
    }

    // "All" and "Missed call", as chips (narrow) or a two-part toggle (wide).
    component FilterChoice: Button {
        id: choice
        required property bool missed
        objectName: missed ? "calls_filter_missed" : "calls_filter_all"
        checkable: true
        checked: page.controller !== null && page.controller.missedOnly === missed
        flat: !checked
        highlighted: checked
        text: missed ? qsTrId("callMissed") : qsTrId("callsFilterAll")
        onClicked: page.controller.missedOnly = missed
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacingMedium
        spacing: Theme.spacingSmall
        visible: page.controller !== null

        RowLayout {
            objectName: "calls_header"
            Layout.fillWidth: true
            spacing: Theme.spacingSmall

            Label {
                objectName: "calls_title"
                visible: page.wide
                textFormat: Text.PlainText
                Layout.fillWidth: true
                font.pixelSize: Theme.textLarge
                font.weight: Font.DemiBold
                color: Theme.textPrimary
                text: qsTrId("homeTabCalls")
            }
            FilterChoice {
                visible: !page.wide
                missed: false
            }
            FilterChoice {
                visible: !page.wide
                missed: true
            }
            Item {
                visible: !page.wide
                Layout.fillWidth: true
            }
            HeaderIconButton {
                id: menuButton
                objectName: "calls_menu_button"
                Layout.preferredWidth: page.menuButtonSize
                Layout.preferredHeight: page.menuButtonSize
                iconName: "more_horiz"
                tip: qsTrId("more")
                onClicked: menu.popup(menuButton, 0, menuButton.height)
            }
            HeaderIconButton {
                objectName: "calls_new_call_button"
                visible: page.wide
                iconName: "add_call"
                tip: qsTrId("callsNewCall")
                onClicked: page.controller.startNewCall()
            }
        }

        RowLayout {
            objectName: "calls_filter_toggle"
            visible: page.wide
            spacing: 0
            FilterChoice {
                missed: false
            }
            FilterChoice {
                missed: true
            }
        }

        ActionRow {
            objectName: "calls_start_new_call"
            visible: !page.wide
            Layout.fillWidth: true
            iconName: "add_call"
            label: qsTrId("callsStartNewCall")
            onTriggered: page.controller.startNewCall()
        }
        Label {
            objectName: "calls_recent_title"
            visible: !page.wide
            textFormat: Text.PlainText
            font.pixelSize: Theme.textBody
            font.weight: Font.DemiBold
            color: Theme.textSecondary
            text: qsTrId("callsRecentCalls")
        }

        ListView {
            id: list
            objectName: "calls_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            visible: count > 0
            model: page.controller ? page.controller.rows : []
            delegate: ItemDelegate {
                id: callRow
                required property callRow modelData
                required property int index
                objectName: "calls_row_" + index
                width: ListView.view.width
                height: page.rowHeight
                onClicked: page.controller.activate(index)
                onPressAndHold: {
                    if (!page.wide)
                        page.controller.openChat(index)
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: {
                        if (!page.wide)
                            page.controller.openChat(callRow.index)
                    }
                }
                contentItem: RowLayout {
                    spacing: Theme.spacingMedium
                    Item {
                        visible: !page.wide
                        Layout.preferredWidth: page.arrowSlot
                        Layout.preferredHeight: page.arrowSlot
                        AppIcon {
                            anchors.centerIn: parent
                            visible: callRow.modelData.outgoing
                            name: "call_made"
                            size: Theme.iconSmall
                            color: Theme.textSecondary
                        }
                    }
                    Avatar {
                        helper: page.app.avatar
                        name: callRow.modelData.name
                        uri: callRow.modelData.avatarUrl
                        size: page.wide ? page.wideAvatarSize : page.narrowAvatarSize
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            objectName: "calls_row_name"
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            font.pixelSize: Theme.textBody
                            color: callRow.modelData.missed ? Theme.error : Theme.textPrimary
                            text: callRow.modelData.name
                        }
                        RowLayout {
                            spacing: Theme.spacingTiny
                            AppIcon {
                                visible: page.wide
                                name: callRow.modelData.outgoing ? "call_made" : "call_received"
                                size: Theme.iconTiny
                                color: callRow.modelData.missed ? Theme.error
                                                                : Theme.textSecondary
                            }
                            Label {
                                objectName: "calls_row_detail"
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                font.pixelSize: Theme.textSmall
                                color: Theme.textSecondary
                                text: callRow.modelData.detail
                            }
                        }
                    }
                    Label {
                        objectName: "calls_row_date"
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.textSmall
                        color: Theme.textSecondary
                        text: callRow.modelData.date
                    }
                    HeaderIconButton {
                        objectName: "calls_row_call"
                        visible: page.wide
                        iconName: callRow.modelData.video ? "videocam" : "call"
                        color: Theme.primary
                        tip: callRow.modelData.video ? qsTrId("callsVideoCall")
                                                     : qsTrId("chatVoiceCall")
                        onClicked: page.controller.callBack(callRow.index)
                    }
                    HeaderIconButton {
                        objectName: "calls_row_profile"
                        visible: !page.wide
                        iconName: "info_outline"
                        color: Theme.primary
                        tip: qsTrId("memberActionProfile")
                        onClicked: page.controller.openDetails(callRow.index)
                    }
                }
                Rectangle {
                    visible: !page.wide
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: page.dividerStart
                    anchors.rightMargin: page.dividerEnd
                    height: 1
                    color: Theme.divider
                }
            }
        }

        ColumnLayout {
            objectName: "calls_empty"
            visible: list.count === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: Theme.spacingSmall
            Item {
                Layout.fillHeight: true
            }
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "call"
                size: page.emptyIconSize
                color: Theme.textSecondary
            }
            Label {
                objectName: "calls_empty_title"
                Layout.alignment: Qt.AlignHCenter
                textFormat: Text.PlainText
                font.pixelSize: Theme.textTitle
                color: Theme.textPrimary
                text: qsTrId("callsEmptyTitle")
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                textFormat: Text.PlainText
                color: Theme.textSecondary
                text: qsTrId("callsEmptyText")
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }

    Menu {
        id: menu
        objectName: "calls_menu"
        MenuItem {
            objectName: "calls_clear_history"
            text: qsTrId("callsClearHistory")
            onTriggered: page.controller.clearHistory()
        }
    }
}
