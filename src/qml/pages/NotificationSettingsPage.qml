import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The Notifications page: mute every message notification of the account, and this device's
// message sound and ringtone.
Item {
    id: page
    objectName: "notification_settings_page"

    required property ChatApp app
    property bool wide: true
    // A locked switch's lock, in place of the row's own icon.
    readonly property color lockedIconColor: "#8E8E93"
    readonly property NotificationSettingsController controller:
        app.createNotificationSettingsPage(page)

    signal backRequested()

    Component.onDestruction: {
        if (controller)
            controller.dispose()
    }

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) { page.app.showAppMessage(text) }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        wide: page.wide
        title: qsTrId("settingsNotifications")
        onBackRequested: page.backRequested()

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            footer: qsTrId("muteAllNotificationsFooter")
            SettingsTile {
                objectName: "mute_all_row"
                wide: page.wide
                iconName: "notifications_off"
                title: qsTrId("muteAllNotifications")
                hasAction: !page.controller.busy
                trailingItem: AppSwitch {
                    objectName: "mute_all_switch"
                    enabled: !page.controller.busy
                    checked: page.controller.muted
                    onToggled: page.controller.toggleMuteAll()
                }
                onActivated: page.controller.toggleMuteAll()
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("notificationsMessagesTitle")
            footer: qsTrId("notificationsSoundFooter")
            SettingsTile {
                objectName: "message_sound_row"
                wide: page.wide
                iconName: "volume_up"
                title: qsTrId("notificationsSound")
                trailingItem: AppSwitch {
                    objectName: "message_sound_switch"
                    checked: page.controller.messageSound
                    onToggled: page.controller.setMessageSound(checked)
                }
                onActivated: page.controller.setMessageSound(!page.controller.messageSound)
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("notificationsCallsTitle")
            footer: page.controller.callsFooter
            SettingsTile {
                objectName: "ringtone_row"
                wide: page.wide
                iconName: page.controller.ringtoneLocked ? "lock" : "ring_volume"
                iconColor: page.controller.ringtoneLocked ? page.lockedIconColor : "transparent"
                title: qsTrId("notificationsRingtone")
                hasAction: !page.controller.ringtoneLocked
                trailingItem: AppSwitch {
                    objectName: "ringtone_switch"
                    enabled: !page.controller.ringtoneLocked
                    checked: page.controller.ringtone
                    onToggled: page.controller.setRingtone(checked)
                }
                onActivated: page.controller.setRingtone(!page.controller.ringtone)
            }
        }
    }
}
