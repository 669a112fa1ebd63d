pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// One person: photo, name and username, Message and Block, and below the media, files, links,
// voice and groups in common of the chat with them. The own profile shows the header alone.
Item {
    id: page
    objectName: "user_profile_page"

    required property ChatApp app
    required property string userId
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
        target: page.tabs
        property: "roomId"
        value: page.controller.roomId
    }

    Connections {
        target: page.controller
        function onChatOpened(roomId: string) { page.app.router.go("/rooms/" + roomId) }
        function onCloseRequested() { page.backRequested() }
        function onLocationRequested(location: string) { page.app.router.go(location) }
        function onMuteOptionsRequested() { muteSheet.ask() }
        function onMessageShown(text: string) { page.app.showAppMessage(text) }
    }

    MuteDurationSheet {
        id: muteSheet
        onDurationChosen: (duration) => page.controller.muteChosen(duration)
    }

    SettingsPageScaffold {
        anchors.fill: parent
        wide: page.wide
        alwaysShowBack: true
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
        RowLayout {
            objectName: "profile_actions"
            visible: page.controller.valid && !page.controller.isOwnProfile
            Layout.alignment: Qt.AlignHCenter
            spacing: Theme.spacingLarge
            Button {
                objectName: "profile_action_message"
                text: qsTrId("profileMessage")
                onClicked: page.controller.openDirectChat()
            }
            Button {
                objectName: "profile_action_block"
                flat: true
                palette.buttonText: Theme.error
                text: qsTrId("profileBlock")
                onClicked: page.controller.block()
            }
            Button {
                objectName: "profile_action_more"
                flat: true
                text: qsTrId("profileMore")
                onClicked: moreMenu.popup()

                Menu {
                    id: moreMenu
                    objectName: "profile_more_menu"
                    readonly property bool hasChat: page.controller.roomId !== ""
                    MenuItem {
                        objectName: "profile_more_search"
                        enabled: moreMenu.hasChat
                        text: qsTrId("search")
                        onTriggered: page.controller.runAction(UserProfileAction.Value.search)
                    }
                    MenuItem {
                        objectName: "profile_more_mute"
                        enabled: moreMenu.hasChat
                        text: page.controller.muted ? qsTrId("chatUnmute") : qsTrId("chatMuteChat")
                        onTriggered: page.controller.runAction(UserProfileAction.Value.mute)
                    }
                    MenuItem {
                        objectName: "profile_more_copy_link"
                        text: qsTrId("myQrCopyLink")
                        onTriggered: page.controller.runAction(UserProfileAction.Value.copyLink)
                    }
                    MenuItem {
                        objectName: "profile_more_delete_chat"
                        enabled: moreMenu.hasChat
                        text: qsTrId("chatDeleteChat")
                        onTriggered: page.controller.runAction(UserProfileAction.Value.deleteChat)
                    }
                }
            }
        }
        SettingsSection {
            objectName: "profile_fields"
            visible: page.controller.username !== ""
            Layout.fillWidth: true
            wide: page.wide
            SettingsTile {
                objectName: "profile_username"
                wide: page.wide
                hasAction: false
                title: qsTrId("profileUsername")
                trailingText: page.controller.username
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
