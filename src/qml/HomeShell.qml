import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import "pages"

// The pages under /rooms: a side pane with the tab's list beside the routed page in wide
// windows, one page over a floating navigation bar in narrow ones.
Item {
    id: shell
    objectName: "home_shell"

    required property var app
    readonly property var router: app.router
    readonly property var accounts: app.clientsController
    readonly property var colors: app.settings.colors
    readonly property var strings: app.settings.strings
    readonly property bool wide: width > 840
    readonly property string tab: router ? router.homeTab : "chats"
    readonly property string page: router ? router.page : "rooms"
    // The tab pages themselves: the right pane stays empty for them.
    readonly property bool tabPage: ["rooms", "contacts", "calls", "settingsHome"].indexOf(page) >= 0
    readonly property var tabs: [
        { id: "contacts", location: "/rooms/contacts", name: strings.homeTabContacts },
        { id: "calls", location: "/rooms/calls", name: strings.homeTabCalls },
        { id: "chats", location: "/rooms", name: strings.homeTabChats },
        { id: "settings", location: "/rooms/settings", name: strings.homeTabSettings }
    ]

    // The routed page in the right pane (wide) or alone (narrow); a fresh page for every
    // view key, so another chat builds anew.
    function showPage() {
        if (!tabPage && router && page === "chat") {
            const event = /[?&]event=([^&]+)/.exec(router.location)
            routedPages.replace(null, chatPage, {
                app: shell.app,
                controller: app.createChatPage(router.roomId, event ? decodeURIComponent(event[1]) : "")
            }, StackView.Immediate)
        } else if (!tabPage && router)
            routedPages.replace(null, placeholderPage, { pageName: page, viewKey: router.viewKey },
                                StackView.Immediate)
        else
            routedPages.clear(StackView.Immediate)
    }

    Component.onCompleted: showPage()

    Connections {
        target: shell.router
        function onLocationChanged() { shell.showPage() }
    }

    // The chat page of the routed room (pages/ChatPage.qml).
    Component {
        id: chatPage
        ChatPage {}
    }

    // Stands for the pages of the chat, details and settings until they are built.
    Component {
        id: placeholderPage
        Item {
            property string pageName
            property string viewKey
            Label {
                anchors.centerIn: parent
                color: shell.colors.textSecondary
                text: parent.pageName
            }
        }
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
        color: shell.colors.background
    }

    // Wide: side pane, gap, routed page.
    RowLayout {
        objectName: "two_pane_layout"
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        visible: shell.wide

        Rectangle {
            objectName: "home_side_pane"
            Layout.preferredWidth: 456
            Layout.fillHeight: true
            radius: 12
            color: shell.colors.card
            border.color: shell.colors.divider

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                Label {
                    objectName: "home_side_pane_title"
                    visible: shell.tab !== "chats"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.margins: 16
                    verticalAlignment: Text.AlignTop
                    font.pixelSize: 20
                    color: shell.colors.textPrimary
                    text: shell.tabs[["contacts", "calls", "chats", "settings"].indexOf(shell.tab)].name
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
                    color: shell.colors.divider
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
                            required property var modelData
                            objectName: "home_tab_" + modelData.id
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            checked: shell.tab === modelData.id
                            text: modelData.id === "settings" ? "" : modelData.name
                            ToolTip.visible: hovered
                            ToolTip.text: modelData.name
                            palette.buttonText: checked ? shell.app.settings.primaryColor
                                                        : shell.colors.textSecondary
                            onClicked: shell.router.go(modelData.location)

                            Avatar {
                                objectName: "home_tab_account_avatar"
                                anchors.centerIn: parent
                                visible: parent.modelData.id === "settings"
                                helper: shell.app.avatar
                                name: shell.accounts ? shell.accounts.activeAccountName : ""
                                size: 24
                                border.width: parent.checked ? 2 : 0
                                border.color: shell.app.settings.primaryColor
                            }

                            Rectangle {
                                visible: shell.badgeOf(parent.modelData.id) > 0
                                anchors.top: parent.top
                                anchors.right: parent.right
                                anchors.margins: 4
                                width: Math.max(18, badgeText.implicitWidth + 8)
                                height: 18
                                radius: 9
                                color: shell.colors.error
                                Label {
                                    id: badgeText
                                    anchors.centerIn: parent
                                    font.pixelSize: 10
                                    color: "white"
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
            radius: 12
            clip: true
            color: shell.colors.surface
            border.color: shell.colors.divider

            EmptyChatPane {
                anchors.fill: parent
                anchors.margins: 1
                visible: shell.tabPage
                colors: shell.colors
                text: shell.strings.selectChatToStartMessaging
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
            anchors.centerIn: parent
            visible: shell.tabPage && shell.tab !== "chats"
            color: shell.colors.textSecondary
            text: shell.tabs[["contacts", "calls", "chats", "settings"].indexOf(shell.tab)].name
        }

        Rectangle {
            objectName: "home_navigation_bar"
            visible: shell.tabPage
            anchors.left: parent.left
            anchors.right: search.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            anchors.bottomMargin: 12
            height: 64
            radius: 32
            color: shell.colors.card

            RowLayout {
                anchors.fill: parent
                spacing: 0
                Repeater {
                    model: shell.tabs
                    delegate: ToolButton {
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
                        font.pixelSize: 10
                        palette.buttonText: checked ? shell.app.settings.primaryColor
                                                    : shell.colors.textSecondary
                        onClicked: shell.router.go(modelData.location)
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
            anchors.rightMargin: 16
            anchors.bottomMargin: 12
            width: 64
            height: 64
            text: "⌕"
            ToolTip.visible: hovered
            ToolTip.text: shell.strings.search
        }
    }
}
