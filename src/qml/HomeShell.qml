pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The pages under /rooms: a side pane with the tab's list beside the routed page in wide
// windows, one page over a floating navigation bar in narrow ones.
Item {
    id: shell
    objectName: "home_shell"

    required property ChatApp app
    readonly property AppRouter router: app.router
    readonly property ClientsController accounts: app.clientsController
    readonly property AccountSwitcher accountSwitcher: app.accountSwitcher
    readonly property bool wide: Theme.isWide(width)
    // The height of the narrow layout's floating navigation bar, and the side of the search
    // button beside it.
    readonly property int floatingBarSize: 64
    readonly property string tab: router ? router.homeTab : "chats"
    readonly property string page: router ? router.page : "rooms"
    // The tab pages themselves: the right pane stays empty for them.
    readonly property bool tabPage: page === "rooms" || page === "contacts" || page === "calls"
                                    || page === "settingsHome"
    // The tabs in their order (JavaScript records of the view).
    readonly property var tabs: [
        { id: "contacts", location: "/rooms/contacts", name: qsTrId("homeTabContacts") },
        { id: "calls", location: "/rooms/calls", name: qsTrId("homeTabCalls") },
        { id: "chats", location: "/rooms", name: qsTrId("homeTabChats") },
        { id: "settings", location: "/rooms/settings", name: qsTrId("homeTabSettings") }
    ]

    // The routed page in the right pane (wide) or alone (narrow); a fresh page for every
    // view key, so another chat builds anew.
    function showPage() {
        if (!tabPage && router && page === "chat") {
            routedPages.replace(null, chatPage, {
                app: shell.app,
                roomId: router.roomId,
                eventId: router.eventId
            }, StackView.Immediate)
        } else {
            routedPages.clear(StackView.Immediate)
        }
    }

    Component.onCompleted: showPage()

    // The account avatar's tab opens the account menu above it; the other tabs navigate.
    function openTab(tabId, location, button) {
        if (tabId !== "settings" || !accountSwitcher) {
            router.go(location)
            return
        }
        accountMenu.parent = button
        accountMenu.x = button.width - accountMenu.width
        accountMenu.y = -accountMenu.implicitHeight - Theme.spacingSmall
        accountMenu.open()
    }

    AccountMenu {
        id: accountMenu
        switcher: shell.accountSwitcher
        avatarHelper: shell.app.avatar
        margins: Theme.spacingSmall
    }

    Connections {
        target: shell.router
        function onLocationChanged() { shell.showPage() }
    }

    // The chat page of the routed room (pages/ChatPage.qml).
    Component {
        id: chatPage
        ChatPage {}
    }

    function tabName(tabId) {
        for (let i = 0; i < tabs.length; ++i) {
            if (tabs[i].id === tabId)
                return tabs[i].name
        }
        return ""
    }

    function badgeOf(tabId) {
        if (!accounts)
            return 0
        if (tabId === "chats")
            return accounts.activeUnreadCount
        if (tabId === "settings" && !wide)
            return accounts.otherAccountsUnreadCount
        return 0
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // Wide: side pane, gap, routed page.
    RowLayout {
        objectName: "two_pane_layout"
        anchors.fill: parent
        anchors.margins: Theme.spacingSmall
        spacing: Theme.spacingSmall
        visible: shell.wide

        Rectangle {
            objectName: "home_side_pane"
            Layout.preferredWidth: 456
            Layout.fillHeight: true
            radius: Theme.radiusMedium
            color: Theme.card
            border.color: Theme.divider

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                Label {
                    objectName: "home_side_pane_title"
                    textFormat: Text.PlainText
                    visible: shell.tab !== "chats"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.margins: Theme.spacingLarge
                    verticalAlignment: Text.AlignTop
                    font.pixelSize: Theme.textLarge
                    color: Theme.textPrimary
                    text: shell.tabName(shell.tab)
                }

                // Holds the chat list while the chats tab is current.
                Item {
                    id: sidePaneList
                    objectName: "home_side_pane_list"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: shell.tab === "chats"
                    clip: true
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Theme.divider
                }

                RowLayout {
                    objectName: "home_tab_strip"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 50
                    Layout.fillHeight: false
                    spacing: 0
                    Repeater {
                        model: shell.tabs
                        delegate: ToolButton {
                            id: tabButton
                            // A record of shell.tabs.
                            required property var modelData
                            objectName: "home_tab_" + modelData.id
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            checked: shell.tab === modelData.id
                            text: modelData.id === "settings" ? "" : modelData.name
                            ToolTip.visible: hovered
                            ToolTip.text: modelData.name
                            palette.buttonText: checked ? Theme.primary : Theme.textSecondary
                            onClicked: shell.openTab(modelData.id, modelData.location, tabButton)

                            Avatar {
                                objectName: "home_tab_account_avatar"
                                anchors.centerIn: parent
                                visible: parent.modelData.id === "settings"
                                helper: shell.app.avatar
                                name: shell.accounts ? shell.accounts.activeAccountName : ""
                                size: Theme.avatarSmall
                                border.width: parent.checked ? 2 : 0
                                border.color: Theme.primary
                            }

                            Rectangle {
                                visible: shell.badgeOf(parent.modelData.id) > 0
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.margins: Theme.spacingXSmall
                                width: Math.max(18, badgeText.implicitWidth + 8)
                                height: 18
                                radius: height / 2
                                color: Theme.error
                                Label {
                                    id: badgeText
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    font.pixelSize: Theme.textBadge
                                    color: Theme.onAccent
                                    text: {
                                        const count = shell.badgeOf(parent.parent.modelData.id)
                                        return count >= 1000 ? "999+" : String(count)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: routedPane
            objectName: "home_routed_pane"
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: Theme.radiusMedium
            clip: true
            color: Theme.surface
            border.color: Theme.divider

            EmptyChatPane {
                anchors.fill: parent
                anchors.margins: routedPane.border.width
                visible: shell.tabPage
                text: qsTrId("selectChatToStartMessaging")
            }

        }
    }

    StackView {
        id: routedPages
        objectName: "home_routed_pages"
        parent: shell.wide ? routedPane : narrowLayout
        anchors.fill: parent
        visible: !shell.tabPage
    }

    // The chat list: one page for both layouts, so its folder and search stay when the
    // window crosses the wide width.
    ChatListPage {
        id: chatList
        parent: shell.wide ? sidePaneList : narrowLayout
        anchors.fill: parent
        z: -1
        visible: shell.tab === "chats" && (shell.wide || shell.tabPage)
        app: shell.app
        wide: shell.wide
        openRoomId: shell.router ? shell.router.roomId : ""
    }

    // Narrow: the page alone, the navigation bar floating over it on the tab pages.
    Item {
        id: narrowLayout
        objectName: "home_narrow_layout"
        anchors.fill: parent
        visible: !shell.wide

        Label {
            objectName: "home_narrow_page"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: shell.tabPage && shell.tab !== "chats"
            color: Theme.textSecondary
            text: shell.tabName(shell.tab)
        }

        Rectangle {
            objectName: "home_navigation_bar"
            visible: shell.tabPage
            anchors.left: parent.left
            anchors.right: search.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: Theme.spacingLarge
            anchors.rightMargin: Theme.spacingSmall
            anchors.bottomMargin: Theme.spacingMedium
            height: shell.floatingBarSize
            radius: height / 2
            color: Theme.card

            RowLayout {
                anchors.fill: parent
                spacing: 0
                Repeater {
                    model: shell.tabs
                    delegate: ToolButton {
                        id: barButton
                        // A record of shell.tabs.
                        required property var modelData
                        objectName: "home_bar_" + modelData.id
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        checked: shell.tab === modelData.id
                        text: {
                            const count = shell.badgeOf(modelData.id)
                            return count > 0 ? modelData.name + " " + shell.accounts.unreadText(count)
                                             : modelData.name
                        }
                        font.pixelSize: Theme.textBadge
                        palette.buttonText: checked ? Theme.primary : Theme.textSecondary
                        onClicked: shell.openTab(modelData.id, modelData.location, barButton)
                    }
                }
            }
        }

        RoundButton {
            id: search
            objectName: "home_search_button"
            visible: shell.tabPage
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: Theme.spacingLarge
            anchors.bottomMargin: Theme.spacingMedium
            width: shell.floatingBarSize
            height: shell.floatingBarSize
            contentItem: AppIcon {
                name: "search"
                color: search.palette.buttonText
            }
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("search")
        }
    }
}
