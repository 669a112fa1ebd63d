pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// A new direct chat: a colleague, or a contact of a linked Telegram account, picked to open
// the chat with them; "New group" leads to the group wizard.
Item {
    id: page
    objectName: "new_chat_page"

    required property ChatApp app
    property bool wide: true
    readonly property NewChatController controller: app.createNewChatPage(page)
    readonly property ContactPicker picker: controller.picker
    readonly property int avatarSize: 52
    // The page's content in the wide layout.
    readonly property int contentMaxWidth: 570

    signal backRequested()

    Component.onDestruction: {
        if (controller)
            controller.dispose()
    }

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) {
            page.app.showAppMessage(text)
        }
        function onNavigate(location: string) { page.app.router.go(location) }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        wide: page.wide
        alwaysShowBack: true
        maxListWidth: page.contentMaxWidth
        title: qsTrId("chatListNewChat")
        onBackRequested: page.backRequested()

        CreateInSelector {
            Layout.fillWidth: true
            picker: page.picker
            interactive: !page.controller.busy
            onChosen: loginId => page.picker.selectLogin(loginId)
        }

        Label {
            objectName: "new_chat_source_line"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: page.picker.sourceLine
        }

        PeopleSearchField {
            Layout.fillWidth: true
            picker: page.picker
            enabled: !page.controller.busy
        }

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            SettingsTile {
                objectName: "new_chat_connect_telegram"
                visible: page.controller.telegramEntryShown
                wide: page.wide
                iconName: "telegram"
                title: qsTrId("telegramConnect")
                hasAction: !page.controller.busy
                onActivated: page.controller.connectTelegram()
            }
            SettingsTile {
                objectName: "new_chat_new_group"
                wide: page.wide
                iconName: "group_add"
                title: qsTrId("chatListNewGroup")
                subtitle: qsTrId("newChatGroupSubtitle")
                hasAction: !page.controller.busy
                onActivated: page.app.router.go("/rooms/newgroup")
            }
        }

        PickerStatus {
            Layout.fillWidth: true
            picker: page.picker
        }

        SettingsSection {
            objectName: "new_chat_results"
            visible: page.picker.rows.length > 0
            Layout.fillWidth: true
            wide: page.wide

            Repeater {
                model: page.picker.rows
                delegate: SettingsTile {
                    id: personRow
                    required property var modelData
                    objectName: "new_chat_row_" + modelData.userId
                    wide: page.wide
                    title: modelData.name
                    subtitle: modelData.identifiers
                    hasAction: !page.controller.busy
                    onActivated: page.controller.openChatWith(modelData.userId)
                    leadingItem: Avatar {
                        helper: page.app.avatar
                        name: personRow.modelData.name
                        uri: personRow.modelData.avatarUrl
                        size: page.avatarSize
                        TapHandler {
                            enabled: !personRow.modelData.telegram && !page.controller.busy
                            onTapped: page.app.router.go("/rooms/profile/"
                                                         + encodeURIComponent(personRow.modelData.userId))
                        }
                    }
                    trailingItem: Item {
                        implicitWidth: Theme.iconSmall
                        implicitHeight: Theme.iconSmall
                        BusyIndicator {
                            anchors.fill: parent
                            visible: page.controller.openingUserId === personRow.modelData.userId
                            running: visible
                        }
                        AppIcon {
                            anchors.centerIn: parent
                            visible: page.controller.openingUserId !== personRow.modelData.userId
                            name: "chat_bubble_outline"
                            size: Theme.iconSmall
                            color: Theme.textSecondary
                        }
                    }
                }
            }
        }
    }
}
