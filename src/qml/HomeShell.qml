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
    // The wide tab strip's cells and their icon boxes; the narrow bar's icons.
    readonly property int tabCellHeight: 50
    readonly property int tabIconBox: 34
    readonly property int accountRingWidth: 2
    readonly property int barIconBox: 30
    readonly property int barIconSize: 27
    readonly property int barAvatarSize: 26
    readonly property string accountName: accountSwitcher && accountSwitcher.currentDisplayName !== ""
                                          ? accountSwitcher.currentDisplayName
                                          : (accounts ? accounts.activeAccountName : "")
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

    // The views of the pages, each compiled the first time it is shown and kept for the
    // shell's life: a start that shows the chat list compiles none of the others.
    property var viewComponents: ({})
    function viewComponent(file: string): Component {
        let made = viewComponents[file]
        if (!made) {
            made = Qt.createComponent(Qt.resolvedUrl(file), Component.PreferSynchronous, shell)
            if (made.status === Component.Error)
                console.error(made.errorString())
            viewComponents[file] = made
        }
        return made
    }
    // A page given the shell's width follows it; its back button leads where `back` says.
    function followShell(page: Item, properties: var, back: var) {
        if (!page)
            return
        if (properties.wide !== undefined)
            page.wide = Qt.binding(() => shell.wide)
        if (back)
            page.backRequested.connect(back)
    }
    // The routed page from its view file in place of the shown one.
    function showRouted(file: string, properties: var, back: var): Item {
        const page = routedPages.replace(null, viewComponent(file), properties,
                                         StackView.Immediate) as Item
        followShell(page, properties, back)
        return page
    }

    // The routed page in the right pane (wide) or alone (narrow); a fresh page for every
    // view key, so another chat builds anew.
    function showPage() {
        if (!tabPage && router && page === "chat") {
            showRouted("pages/ChatPage.qml", {
                app: shell.app,
                roomId: router.roomId,
                eventId: router.eventId,
                action: router.action
            }, null)
        } else if (router && page === "chatDetails"
                   && app.chatDetailsPartner(router.roomId) !== "") {
            // A direct chat's information page is the partner's profile.
            showRouted("pages/UserProfilePage.qml", {
                app: shell.app,
                wide: shell.wide,
                userId: app.chatDetailsPartner(router.roomId),
                roomId: router.roomId
            }, shell.homeBack)
        } else if (router && (page === "chatDetails" || page === "members")) {
            showRouted("pages/GroupDetailsPage.qml", {
                app: shell.app,
                wide: shell.wide,
                roomId: router.roomId,
                searchMembers: page === "members"
            }, shell.detailsBack)
        } else if (router && page === "userProfile") {
            showRouted("pages/UserProfilePage.qml", {
                app: shell.app,
                wide: shell.wide,
                userId: router.userId
            }, shell.homeBack)
        } else if (router && page === "invite") {
            const invite = showRouted("pages/AddMembersPage.qml", {
                app: shell.app,
                wide: shell.wide,
                roomId: router.roomId
            }, shell.detailsBack)
            if (invite)
                invite.profileRequested.connect(userId => shell.router.go(
                                                    "/rooms/profile/" + encodeURIComponent(userId)))
        } else if (router && page === "newPrivateChat") {
            showRouted("pages/NewChatPage.qml", { app: shell.app, wide: shell.wide },
                       shell.homeBack)
        } else if (router && page === "newGroup") {
            showRouted("pages/NewGroupPage.qml", { app: shell.app, wide: shell.wide },
                       shell.homeBack)
        } else if (router && page === "groupSettings") {
            showRouted("pages/GroupSettingsPage.qml", {
                app: shell.app,
                wide: shell.wide,
                roomId: router.roomId
            }, shell.detailsBack)
        } else if (router && page === "adminHome") {
            showRouted("pages/AdminHomePage.qml", { app: shell.app, wide: shell.wide }, null)
        } else if (router && page === "adminEmployees") {
            showRouted("pages/AdminEmployeesPage.qml", { app: shell.app, wide: shell.wide },
                       null)
        } else if (router && page === "adminReports") {
            showRouted("pages/AdminReportsPage.qml", { app: shell.app, wide: shell.wide }, null)
        } else if (router && page === "adminRoles") {
            showRouted("pages/AdminRolesPage.qml", { app: shell.app, wide: shell.wide }, null)
        } else if (router && page === "adminEmployee") {
            showRouted("pages/AdminEmployeePage.qml", {
                app: shell.app,
                wide: shell.wide,
                userId: router.userId
            }, null)
        } else if (router && page === "adminRequests") {
            showRouted("pages/SignInRequestsPage.qml", { app: shell.app, wide: shell.wide },
                       null)
        } else if (router && page === "settingsChat") {
            showRouted("pages/GeneralSettingsPage.qml", { app: shell.app, wide: shell.wide },
                       shell.settingsBack)
        } else if (router && page === "settingsNotifications") {
            showRouted("pages/NotificationSettingsPage.qml",
                       { app: shell.app, wide: shell.wide }, shell.settingsBack)
        } else if (router && page === "contactLink") {
            showRouted("pages/ProfileLinkPage.qml", {
                app: shell.app,
                username: router.username
            }, null)
        } else if (router && page === "settingsProfile") {
            showRouted("pages/EditProfilePage.qml", { app: shell.app, wide: shell.wide },
                       shell.settingsBack)
        } else if (router && page === "devices") {
            showRouted("pages/DevicesPage.qml", { app: shell.app, wide: shell.wide },
                       shell.settingsBack)
        } else if (router && page === "linkedSystems") {
            showRouted("pages/LinkedSystemsPage.qml", { app: shell.app, wide: shell.wide },
                       shell.settingsBack)
        } else if (router && page === "telegram") {
            showRouted("pages/TelegramAccountsPage.qml", { app: shell.app, wide: shell.wide },
                       shell.settingsBack)
        } else if (router && page === "security") {
            showRouted("pages/PrivacySecurityPage.qml", { app: shell.app, wide: shell.wide },
                       shell.settingsBack)
        } else if (router && page === "ignoreList") {
            showRouted("pages/BlockedUsersPage.qml", { app: shell.app, wide: shell.wide },
                       shell.settingsBack)
        } else {
            routedPages.clear(StackView.Immediate)
        }
    }

    Component.onCompleted: showPage()

    // The account switcher above the account's avatar (long press or secondary click).
    function openAccountMenu(button) {
        if (!accountSwitcher)
            return
        const menu = accountMenu.popup() as AccountMenu
        menu.parent = button
        menu.x = button.width - menu.width
        menu.y = -menu.implicitHeight - Theme.spacingSmall
        menu.open()
    }

    // The narrow bar's search button: the same search as Ctrl+F (the chat list's, from any
    // tab, its field focused with the text selected). Without the app's shortcuts (no
    // settings store) the chat list's search alone.
    function startSearch() {
        if (app.shortcuts) {
            app.shortcuts.runSearch()
            return
        }
        if (tab !== "chats" || !tabPage)
            router.go("/rooms")
        chatList.startSearch()
    }

    function tabIcon(tabId, selected) {
        if (tabId === "contacts")
            return selected ? "contacts" : "contacts_outlined"
        if (tabId === "calls")
            return selected ? "call" : "call_outlined"
        return selected ? "chat_bubble_rounded" : "chat_bubble_outline_rounded"
    }

    function barIcon(tabId) {
        if (tabId === "contacts")
            return "account_circle"
        if (tabId === "calls")
            return "call"
        return "chat_bubble_rounded"
    }

    // Built the first time it opens.
    LazyPopup {
        id: accountMenu
        host: shell
        source: Qt.resolvedUrl("AccountMenu.qml")
        properties: ({
            switcher: shell.accountSwitcher,
            avatarHelper: shell.app.avatar,
            margins: Theme.spacingSmall
        })
        onCreated: (popup) => (popup as AccountMenu).aboutRequested.connect(
                       () => shell.app.showAboutAppDialog())
    }

    Connections {
        target: shell.router
        function onLocationChanged() { shell.showPage() }
    }

    // A group's pages: back to where the user came from, else the chat.
    function detailsBack() {
        if (router.canPop)
            router.pop()
        else
            router.go("/rooms/" + router.roomId)
    }
    // A settings page's back button: where the user came from, else the settings.
    function settingsBack() {
        if (router.canPop)
            router.pop()
        else
            router.go("/rooms/settings")
    }
    // The new-chat and profile pages: where the user came from, else the chat list.
    function homeBack() {
        if (router.canPop)
            router.pop()
        else
            router.go("/rooms")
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

                // Holds the contacts while their tab is current.
                Item {
                    id: sidePaneContacts
                    objectName: "home_side_pane_contacts"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: shell.tab === "contacts"
                    clip: true
                }

                Label {
                    objectName: "home_side_pane_title"
                    textFormat: Text.PlainText
                    visible: shell.tab !== "chats" && shell.tab !== "settings"
                             && shell.tab !== "contacts" && shell.tab !== "calls"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.margins: Theme.spacingLarge
                    verticalAlignment: Text.AlignTop
                    font.pixelSize: Theme.textLarge
                    color: Theme.textPrimary
                    text: shell.tabName(shell.tab)
                }

                // Holds the calls while their tab is current.
                Item {
                    id: sidePaneCalls
                    objectName: "home_side_pane_calls"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: shell.tab === "calls"
                    clip: true
                }

                // Holds the settings while their tab is current.
                Item {
                    id: sidePaneSettings
                    objectName: "home_side_pane_settings"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: shell.tab === "settings"
                    clip: true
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
                    Layout.preferredHeight: shell.tabCellHeight
                    Layout.fillHeight: false
                    spacing: 0
                    Repeater {
                        model: shell.tabs
                        delegate: ItemDelegate {
                            id: tabCell
                            // A record of shell.tabs.
                            required property var modelData
                            readonly property bool current: shell.tab === modelData.id
                            readonly property bool account: modelData.id === "settings"
                            objectName: "home_tab_" + modelData.id
                            // Four equal cells.
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.fillHeight: true
                            padding: 0
                            hoverEnabled: true
                            ToolTip.visible: hovered
                            ToolTip.text: modelData.name
                            ToolTip.delay: Theme.durationPulse
                            onClicked: shell.router.go(modelData.location)
                            onPressAndHold: {
                                if (account)
                                    shell.openAccountMenu(tabCell)
                            }
                            TapHandler {
                                enabled: tabCell.account
                                acceptedButtons: Qt.RightButton
                                onTapped: shell.openAccountMenu(tabCell)
                            }
                            contentItem: Item {
                                Item {
                                    anchors.centerIn: parent
                                    width: shell.tabIconBox
                                    height: shell.tabIconBox

                                    AppIcon {
                                        anchors.centerIn: parent
                                        visible: !tabCell.account
                                        size: Theme.iconStandard
                                        color: tabCell.current ? Theme.primary : Theme.textSecondary
                                        name: shell.tabIcon(tabCell.modelData.id, tabCell.current)
                                        Behavior on color {
                                            ColorAnimation { duration: Theme.durationShort }
                                        }
                                    }

                                    // The active account's avatar, ringed while settings
                                    // are shown.
                                    Rectangle {
                                        objectName: "home_tab_account_ring"
                                        visible: tabCell.account
                                        anchors.centerIn: parent
                                        width: Theme.avatarSmall + 2 * shell.accountRingWidth
                                        height: width
                                        radius: width / 2
                                        color: "transparent"
                                        border.width: tabCell.current ? shell.accountRingWidth : 0
                                        border.color: Theme.primary
                                        Behavior on border.width {
                                            NumberAnimation {
                                                duration: Theme.durationShort
                                                easing.type: Easing.InOutCubic
                                            }
                                        }
                                        Avatar {
                                            objectName: "home_tab_account_avatar"
                                            anchors.centerIn: parent
                                            helper: shell.app.avatar
                                            name: shell.accountName
                                            uri: shell.accountSwitcher
                                                 ? shell.accountSwitcher.currentAvatarUrl : ""
                                            size: Theme.avatarSmall
                                        }
                                    }

                                    UnreadCountBadge {
                                        objectName: "home_tab_badge_" + tabCell.modelData.id
                                        anchors.horizontalCenter: parent.right
                                        anchors.top: parent.top
                                        count: tabCell.modelData.id === "chats"
                                               ? shell.badgeOf("chats") : 0
                                        text: count >= 1000 ? "999+" : String(count)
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
        // A back swipe moves the page toward the trailing side with the finger.
        transform: Translate {
            x: backSwipe.rightToLeft ? -backGesture.progress * routedPages.width
                                     : backGesture.progress * routedPages.width
        }
    }

    // Narrow, on a touch screen: a drag toward the trailing side leaves a routed page.
    BackGestureScope {
        id: backGesture
        enabled: !shell.wide && !shell.tabPage
        onPopRequested: shell.app.backNavigation.handleBack(false)
    }
    BackSwipeDetector {
        id: backSwipe
        objectName: "home_back_swipe"
        parent: narrowLayout
        anchors.fill: parent
        scope: backGesture
        standAsideOverHorizontalScrollers: true
        rightToLeft: Qt.locale().textDirection === Qt.RightToLeft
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

    // A tab's page while its tab is current: made from its view file then, gone when
    // another tab is.
    function loadTab(loader: Loader, current: bool, file: string) {
        if (current)
            loader.setSource(Qt.resolvedUrl(file), { app: shell.app, wide: shell.wide })
        else
            loader.source = ""
    }

    // The contacts: in the side pane (wide) or as the tab's page (narrow).
    Loader {
        id: contactsTab
        readonly property bool current: shell.tab === "contacts"
        parent: shell.wide ? sidePaneContacts : narrowLayout
        anchors.fill: parent
        z: -1
        visible: current && (shell.wide || shell.tabPage)
        onCurrentChanged: shell.loadTab(contactsTab, current, "pages/ContactsPage.qml")
        Component.onCompleted: shell.loadTab(contactsTab, current, "pages/ContactsPage.qml")
        onLoaded: shell.followShell(item, { wide: true }, null)
    }

    // The calls: in the side pane (wide) or as the tab's page (narrow).
    Loader {
        id: callsTab
        readonly property bool current: shell.tab === "calls"
        parent: shell.wide ? sidePaneCalls : narrowLayout
        anchors.fill: parent
        z: -1
        visible: current && (shell.wide || shell.tabPage)
        onCurrentChanged: shell.loadTab(callsTab, current, "pages/CallsPage.qml")
        Component.onCompleted: shell.loadTab(callsTab, current, "pages/CallsPage.qml")
        onLoaded: shell.followShell(item, { wide: true }, null)
    }

    // The settings home: in the side pane (wide) or as the tab's page (narrow).
    Loader {
        id: settingsHome
        readonly property bool current: shell.tab === "settings"
        parent: shell.wide ? sidePaneSettings : narrowLayout
        anchors.fill: parent
        z: -1
        visible: current && (shell.wide || shell.tabPage)
        onCurrentChanged: shell.loadTab(settingsHome, current, "pages/SettingsHomePage.qml")
        Component.onCompleted: shell.loadTab(settingsHome, current,
                                             "pages/SettingsHomePage.qml")
        onLoaded: shell.followShell(item, { wide: true }, null)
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
            visible: shell.tabPage && shell.tab !== "chats" && shell.tab !== "settings"
                     && shell.tab !== "contacts" && shell.tab !== "calls"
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
                anchors.margins: Theme.spacingXSmall
                spacing: 0
                Repeater {
                    model: shell.tabs
                    delegate: ItemDelegate {
                        id: barItem
                        // A record of shell.tabs.
                        required property var modelData
                        readonly property bool current: shell.tab === modelData.id
                        readonly property bool account: modelData.id === "settings"
                        readonly property color itemColor: current ? Theme.primary
                                                                   : Theme.textSecondary
                        objectName: "home_bar_" + modelData.id
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        padding: 0
                        onClicked: shell.router.go(modelData.location)
                        onPressAndHold: {
                            if (account)
                                shell.openAccountMenu(barItem)
                        }
                        TapHandler {
                            enabled: barItem.account
                            acceptedButtons: Qt.RightButton
                            onTapped: shell.openAccountMenu(barItem)
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: barItem.current ? Theme.tint(Theme.primary, Theme.TintMedium)
                                                   : "transparent"
                            Behavior on color {
                                ColorAnimation {
                                    duration: Theme.durationShort
                                    easing.type: Easing.InOutCubic
                                }
                            }
                        }
                        contentItem: Column {
                            anchors.centerIn: parent
                            Item {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: shell.barIconBox
                                height: shell.barIconBox
                                AppIcon {
                                    anchors.centerIn: parent
                                    visible: !barItem.account
                                    size: shell.barIconSize
                                    color: barItem.itemColor
                                    name: shell.barIcon(barItem.modelData.id)
                                }
                                Avatar {
                                    objectName: "home_bar_account_avatar"
                                    visible: barItem.account
                                    anchors.centerIn: parent
                                    helper: shell.app.avatar
                                    name: shell.accountName
                                    uri: shell.accountSwitcher
                                         ? shell.accountSwitcher.currentAvatarUrl : ""
                                    size: shell.barAvatarSize
                                }
                                UnreadCountBadge {
                                    objectName: "home_bar_badge_" + barItem.modelData.id
                                    anchors.horizontalCenter: parent.right
                                    anchors.top: parent.top
                                    count: shell.badgeOf(barItem.modelData.id)
                                    text: shell.accounts ? shell.accounts.unreadText(count) : ""
                                }
                            }
                            Label {
                                objectName: "home_bar_name_" + barItem.modelData.id
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: Math.min(implicitWidth, barItem.width)
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: Theme.textTiny + 1
                                lineHeight: 1.4
                                color: barItem.itemColor
                                text: barItem.modelData.name
                            }
                        }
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
            onClicked: shell.startSearch()
        }
    }
}
