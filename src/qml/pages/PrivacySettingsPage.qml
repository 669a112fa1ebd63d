import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The Privacy page: who may message and who may call the user, and the blocked users.
Item {
    id: page
    objectName: "privacy_settings_page"

    required property ChatApp app
    property bool wide: true
    readonly property PrivacySettingsController controller: app.createPrivacySettingsPage(page)

    signal backRequested()

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) { page.app.showAppMessage(text) }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        wide: page.wide
        alwaysShowBack: true
        title: qsTrId("settingsPrivacy")
        onBackRequested: page.backRequested()

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("privacyWhoCanMessage")
            footer: qsTrId("privacyMessagesFooter")
            SettingsTile {
                objectName: "privacy_messages_everyone"
                wide: page.wide
                title: qsTrId("privacyEveryone")
                hasAction: page.controller !== null && !page.controller.busy
                trailingItem: RadioButton {
                    enabled: page.controller !== null && !page.controller.busy
                    checked: page.controller !== null && !page.controller.messagesContactsOnly
                    onClicked: page.controller.setMessagesContactsOnly(false)
                }
                onActivated: page.controller.setMessagesContactsOnly(false)
            }
            SettingsTile {
                objectName: "privacy_messages_contacts"
                wide: page.wide
                title: qsTrId("privacyMyContacts")
                hasAction: page.controller !== null && !page.controller.busy
                trailingItem: RadioButton {
                    enabled: page.controller !== null && !page.controller.busy
                    checked: page.controller !== null && page.controller.messagesContactsOnly
                    onClicked: page.controller.setMessagesContactsOnly(true)
                }
                onActivated: page.controller.setMessagesContactsOnly(true)
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("privacyWhoCanCall")
            SettingsTile {
                objectName: "privacy_calls_everyone"
                wide: page.wide
                title: qsTrId("privacyEveryone")
                hasAction: page.controller !== null && !page.controller.busy
                trailingItem: RadioButton {
                    enabled: page.controller !== null && !page.controller.busy
                    checked: page.controller !== null && !page.controller.callsContactsOnly
                    onClicked: page.controller.setCallsContactsOnly(false)
                }
                onActivated: page.controller.setCallsContactsOnly(false)
            }
            SettingsTile {
                objectName: "privacy_calls_contacts"
                wide: page.wide
                title: qsTrId("privacyMyContacts")
                hasAction: page.controller !== null && !page.controller.busy
                trailingItem: RadioButton {
                    enabled: page.controller !== null && !page.controller.busy
                    checked: page.controller !== null && page.controller.callsContactsOnly
                    onClicked: page.controller.setCallsContactsOnly(true)
                }
                onActivated: page.controller.setCallsContactsOnly(true)
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            SettingsTile {
                objectName: "privacy_blocked_users"
                wide: page.wide
                iconName: "block"
                title: qsTrId("blockedUsersTitle")
                onActivated: page.app.router.go("/rooms/settings/security/ignorelist")
            }
        }
    }
}
