pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// A group's details: its members sorted by role with a search and each one's actions, the way
// to its settings, and leaving or deleting it.
Item {
    id: page
    objectName: "group_details_page"

    required property ChatApp app
    required property string roomId
    property bool wide: true
    // Shown beside the chat: its header closes it instead of going back.
    property bool closeable: false
    // Opened as the members list ("Search members"): the Members tab with its search focused.
    property bool searchMembers: false
    property bool membersSearchFocused: false
    // The routed pages hand a new page its focus once it is in place.
    property bool pageFocused: false
    onFocusChanged: {
        if (focus) {
            pageFocused = true
            focusMembersSearch()
        }
    }
    readonly property GroupDetailsController controller: app.createGroupDetailsPage(roomId, page)
    readonly property ChatInfoTabsController tabs: app.createChatInfoTabs(roomId, "", page)
    readonly property bool membersShown: tabs.currentTab === ChatInfoTab.Members
    // Each choice of the Members tab asks for the member list again.
    Connections {
        target: page.tabs
        function onMembersRequested() { page.controller.reload() }
    }
    // Only the bar and one line: the account left the room, or the members list of a room
    // (the company announcements) where the viewer may not write.
    readonly property bool barOnly: controller.access === GroupAccess.Gone
                                    || (searchMembers
                                        && controller.access === GroupAccess.NoPermission)
    readonly property int avatarSize: 40
    readonly property int pillMaxWidth: 96
    // The room's photo shown large.
    readonly property int photoViewerPixels: 1024

    signal backRequested()

    Component.onCompleted: {
        // A chat without the tab keeps its first one.
        if (searchMembers && tabs)
            tabs.selectTab(ChatInfoTab.Members)
    }

    // Once, when the members search first shows on a page opened for it.
    function focusMembersSearch() {
        if (!searchMembers || membersSearchFocused || !pageFocused || !membersSearch.visible)
            return
        membersSearchFocused = true
        membersSearch.forceActiveFocus()
    }

    Component.onDestruction: {
        if (controller)
            controller.dispose()
        if (tabs)
            tabs.dispose()
    }

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) { page.app.showAppMessage(text) }
        function onMemberChoiceRequested(title: string, candidates: var) {
            chooser.ask(title, candidates)
        }
        function onProfileRequested(userId: string) {
            page.app.router.go("/rooms/profile/" + encodeURIComponent(userId))
        }
        function onGroupClosed() { page.app.router.go("/rooms") }
        function onLocationRequested(location: string) { page.app.router.go(location) }
        function onMuteOptionsRequested() { muteSheet.ask() }
        function onRingChoiceRequested(people: int) { ringSheet.ask() }
    }

    MuteDurationSheet {
        id: muteSheet
        onDurationChosen: (duration) => page.controller.muteChosen(duration)
    }

    ChatChoiceSheet {
        id: ringSheet
        objectName: "info_ring_sheet"
        title: qsTrId("infoActionVideoCall")
        cancelLabel: qsTrId("cancel")
        choices: [qsTrId("chatRingEveryone"), qsTrId("chatStartQuietly")]
        onChosen: (index) => page.controller.ringChosen(index === 0)
        onDismissed: page.controller.ringDismissed()
    }

    PictureViewer {
        id: photoViewer
    }

    // The chat's "more" menu, anchored at the header's more button.
    Menu {
        id: moreMenu
        objectName: "chat_more_menu"
        Repeater {
            model: page.controller.menuEntries
            delegate: MenuItem {
                required property memberActionItem modelData
                objectName: "chat_more_" + modelData.action
                text: modelData.label
                palette.windowText: modelData.destructive ? Theme.error : Theme.textPrimary
                onTriggered: page.controller.runMenuAction(modelData.action)
            }
        }
    }

    GroupMemberChooser {
        id: chooser
        app: page.app
        onChosen: userId => page.controller.answerMemberChoice(userId)
    }

    Menu {
        id: memberMenu
        objectName: "member_actions_menu"
        property string userId: ""
        property var entries: []
        function show(userId: string, anchor: Item) {
            memberMenu.userId = userId
            entries = page.controller.actionsFor(userId)
            popup(anchor)
        }
        Repeater {
            model: memberMenu.entries
            delegate: MenuItem {
                required property memberActionItem modelData
                objectName: "member_action_" + modelData.action
                text: modelData.label
                palette.windowText: modelData.destructive ? Theme.error : Theme.textPrimary
                onTriggered: page.controller.runMemberAction(memberMenu.userId, modelData.action)
            }
        }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        wide: page.wide
        alwaysShowBack: true
        backButtonName: "info_back"
        backButtonCloses: page.closeable
        title: page.controller.access === GroupAccess.Gone ? qsTrId("groupSomethingWrong") : ""
        onBackRequested: page.backRequested()
        actions: Button {
            objectName: "group_info_edit"
            visible: !page.barOnly && page.controller.canOpenSettings
            flat: true
            font.weight: Font.DemiBold
            text: qsTrId("edit")
            onClicked: page.app.router.go("/rooms/" + page.roomId + "/details/group-settings")
        }

        Label {
            objectName: "group_details_closed"
            visible: page.barOnly
            Layout.alignment: Qt.AlignHCenter
            text: page.controller.access === GroupAccess.Gone ? qsTrId("groupNoLongerParticipating")
                                                              : qsTrId("noPermission")
            textFormat: Text.PlainText
            color: Theme.textSecondary
        }

        RoomInfoHeader {
            visible: !page.barOnly
            Layout.fillWidth: true
            app: page.app
            controller: page.controller
            roomId: page.roomId
            wide: page.wide
            onMoreRequested: (button) => moreMenu.popup(button, 0, button.height)
            onPhotoRequested: {
                photoViewer.source = page.app.avatar.pictureSource(page.controller.avatarUrl,
                                                                   page.photoViewerPixels)
                photoViewer.open()
            }
        }

        ChatInfoTabsBar {
            visible: !page.barOnly
            Layout.fillWidth: true
            controller: page.tabs
            app: page.app
            wide: page.wide
        }

        TextField {
            objectName: "group_members_search"
            id: membersSearch
            Component.onCompleted: page.focusMembersSearch()
            onVisibleChanged: page.focusMembersSearch()
            visible: page.controller.access === GroupAccess.Ready && page.membersShown
            Layout.fillWidth: true
            placeholderText: qsTrId("groupMembersSearch")
            leftPadding: Theme.spacingMedium
            rightPadding: Theme.spacingMedium
            background: FilledFieldBackground {
                field: membersSearch
            }
            onTextChanged: page.controller.query = text
        }

        BusyIndicator {
            objectName: "group_members_loading"
            visible: page.controller.loading && page.controller.access === GroupAccess.Ready
                     && page.membersShown
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }

        // The members list opened on its own marks its failure with the error icon.
        AppIcon {
            objectName: "group_members_error_icon"
            visible: page.controller.failed && page.membersShown && page.searchMembers
            Layout.alignment: Qt.AlignHCenter
            name: "error_outline"
            size: Theme.iconLarge
            color: Theme.textSecondary
        }
        Label {
            objectName: "group_members_error"
            visible: page.controller.failed && page.membersShown
            Layout.alignment: Qt.AlignHCenter
            text: qsTrId("groupActionFailed")
            textFormat: Text.PlainText
            color: Theme.textSecondary
        }
        RetryButton {
            objectName: "group_members_retry"
            visible: page.controller.failed && page.membersShown
            Layout.alignment: Qt.AlignHCenter
            onClicked: page.controller.reload()
        }

        SettingsSection {
            objectName: "group_members_section"
            visible: page.controller.access === GroupAccess.Ready && !page.controller.loading
                     && page.membersShown
            Layout.fillWidth: true
            wide: page.wide
            title: page.controller.countText

            SettingsTile {
                objectName: "group_members_none"
                visible: page.controller.members.length === 0
                wide: page.wide
                hasAction: false
                title: qsTrId("groupMembersNothingFound")
            }
            Repeater {
                model: page.controller.members
                delegate: SettingsTile {
                    id: memberRow
                    required property memberRowItem modelData
                    objectName: "group_member_" + modelData.userId
                    wide: page.wide
                    title: modelData.name
                    subtitle: modelData.invited ? qsTrId("groupMemberInvited") : modelData.presence
                    onActivated: page.app.router.go("/rooms/profile/"
                                                    + encodeURIComponent(modelData.userId))
                    leadingItem: Avatar {
                        helper: page.app.avatar
                        name: memberRow.modelData.name
                        uri: memberRow.modelData.avatarUrl
                        size: page.avatarSize
                    }
                    trailingItem: RowLayout {
                        spacing: Theme.spacingSmall
                        Label {
                            objectName: "group_role_pill"
                            visible: memberRow.modelData.roleLabel !== ""
                            Layout.maximumWidth: page.pillMaxWidth
                            text: memberRow.modelData.roleLabel
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.weight: Font.DemiBold
                            color: Theme.primary
                            leftPadding: Theme.spacingSmall
                            rightPadding: Theme.spacingSmall
                            background: Rectangle {
                                radius: Theme.radiusPill
                                color: Theme.tint(Theme.primary, Theme.TintSoft)
                            }
                        }
                        ToolButton {
                            id: moreButton
                            objectName: "member_actions_button"
                            visible: memberRow.modelData.canManage
                            enabled: !page.controller.busy
                            text: qsTrId("memberActionsMore")
                            contentItem: AppIcon {
                                name: "more_horiz"
                                color: moreButton.palette.buttonText
                            }
                            ToolTip.visible: hovered
                            ToolTip.text: text
                            onClicked: memberMenu.show(memberRow.modelData.userId, moreButton)
                        }
                    }
                }
            }
        }
    }
}
