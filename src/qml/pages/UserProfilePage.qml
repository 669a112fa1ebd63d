pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// One person: photo, name and username, Message, Call, Add to contacts and Block, and below the media, files, links,
// voice and groups in common of the chat with them. The own profile shows the header alone.
Item {
    id: page
    objectName: "user_profile_page"

    required property ChatApp app
    required property string userId
    // The chat whose information page this is (its direct chat); "" for a profile of its own.
    property string roomId: ""
    // Shown beside the chat with a close control: blocking leaves it open.
    property bool closeable: false
    property bool wide: true
    readonly property UserProfileController controller: app.createUserProfilePage(userId, page)
    readonly property ChatInfoTabsController tabs: app.createChatInfoTabs("", userId, page)
    readonly property int photoSize: 120

    signal backRequested()

    Component.onDestruction: {
        if (controller)
            controller.dispose()
        if (tabs)
            tabs.dispose()
    }

    Binding {
        target: page.controller
        property: "givenRoomId"
        value: page.roomId
    }
    Binding {
        target: page.controller
        property: "closeable"
        value: page.closeable
    }
    Binding {
        target: page.tabs
        property: "roomId"
        value: page.controller.roomId
    }

    Connections {
        target: page.controller
        function onChatOpened(roomId: string) { page.app.router.go("/rooms/" + roomId) }
        function onCloseRequested() { page.backRequested() }
        function onSearchRequested(roomId: string) {
            page.app.router.go("/rooms/" + roomId + "/search")
        }
        function onMessageShown(text: string, durationMs: int) { page.app.showAppMessage(text) }
        function onLocationRequested(location: string) { page.app.router.go(location) }
        function onMuteOptionsRequested() { muteSheet.ask() }
        function onEditContactRequested() {
            editSheet.editWith(page.userId, page.controller.createEditContact(editSheet))
        }
    }

    MuteDurationSheet {
        id: muteSheet
        onDurationChosen: (duration) => page.controller.muteChosen(duration)
    }
    EditContactSheet {
        id: editSheet
        parent: Overlay.overlay
        placement: page.app.sheetPlacement(windowWidth, windowHeight)
    }

    SettingsPageScaffold {
        anchors.fill: parent
        wide: page.wide
        alwaysShowBack: true
        // Beside the chat it closes; elsewhere it goes back.
        backButtonName: "info_back"
        backButtonCloses: page.closeable
        title: page.controller.valid ? page.controller.displayName : qsTrId("groupSomethingWrong")
        onBackRequested: page.backRequested()

        Avatar {
            objectName: "profile_avatar"
            visible: page.controller.valid
            Layout.alignment: Qt.AlignHCenter
            helper: page.app.avatar
            name: page.controller.displayName
            uri: page.controller.avatarUrl
            size: page.photoSize
        }
        Label {
            objectName: "profile_name"
            visible: page.controller.valid
            Layout.alignment: Qt.AlignHCenter
            text: page.controller.displayName
            textFormat: Text.PlainText
            font.pixelSize: Theme.textTitle
        }
        Label {
            objectName: "profile_presence"
            visible: page.controller.valid && text !== ""
            Layout.alignment: Qt.AlignHCenter
            text: page.controller.presence
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            color: Theme.textSecondary
        }
        RowLayout {
            objectName: "profile_actions"
            visible: page.controller.valid && !page.controller.isOwnProfile
            Layout.fillWidth: true
            spacing: Theme.spacingSmall
            InfoActionButton {
                objectName: "profile_action_message"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "chat"
                text: qsTrId("profileMessage")
                onClicked: page.controller.openDirectChat()
            }
            InfoActionButton {
                objectName: "profile_action_call"
                visible: page.controller.canCall
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "call"
                text: qsTrId("profileCall")
                onClicked: page.controller.call()
            }
            InfoActionButton {
                objectName: "profile_action_video"
                visible: page.controller.canVideoCall
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "videocam"
                text: qsTrId("profileVideoCall")
                onClicked: page.controller.videoCall()
            }
            InfoActionButton {
                id: moreButton
                objectName: "profile_action_more"
                visible: page.controller.menuEntries.length > 0
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "more_horiz"
                text: qsTrId("more")
                onClicked: moreMenu.popup(moreButton, 0, moreButton.height)
            }
        }
        // The person's "More" menu, anchored at the pressed control.
        Menu {
            id: moreMenu
            objectName: "profile_more_menu"
            Repeater {
                model: page.controller.menuEntries
                delegate: MenuItem {
                    id: entryItem
                    required property var modelData
                    objectName: "profile_menu_" + modelData.entry
                    text: modelData.label
                    palette.windowText: modelData.destructive ? Theme.error : Theme.textPrimary
                    onTriggered: page.controller.runMenuAction(entryItem.modelData.entry)
                }
            }
        }
        // The person's fields; a tap copies the value.
        SettingsSection {
            objectName: "profile_fields"
            visible: page.controller.valid
                     && (page.controller.username !== "" || page.controller.phone !== ""
                         || page.controller.statusMessage !== "")
            Layout.fillWidth: true
            wide: page.wide
            SettingsTile {
                objectName: "profile_username"
                visible: page.controller.username !== ""
                wide: page.wide
                title: qsTrId("profileUsername")
                trailingText: page.controller.username
                inPlaceAction: true
                onActivated: page.controller.copyField(page.controller.username)
            }
            SettingsTile {
                objectName: "profile_phone"
                visible: page.controller.phone !== ""
                wide: page.wide
                title: qsTrId("profilePhone")
                trailingText: page.controller.phone
                inPlaceAction: true
                onActivated: page.controller.copyField(page.controller.phone)
            }
            SettingsTile {
                objectName: "profile_status"
                visible: page.controller.statusMessage !== ""
                wide: page.wide
                title: qsTrId("profileStatusTitle")
                subtitleLinksHtml: page.controller.statusHtml
                inPlaceAction: true
                onActivated: page.controller.copyField(page.controller.statusMessage)
                onLinkActivated: (link) => page.app.openLink(link, "")
            }
        }
        ChatInfoTabsBar {
            visible: page.controller.valid && !page.controller.isOwnProfile
            Layout.fillWidth: true
            controller: page.tabs
            app: page.app
            wide: page.wide
        }
    }
}
