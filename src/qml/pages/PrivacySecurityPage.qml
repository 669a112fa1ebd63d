pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The Privacy and security page: who may message and call the user, the blocked users, and
// this computer's app lock.
Item {
    id: page
    objectName: "privacy_security_page"

    required property ChatApp app
    property bool wide: true
    readonly property PrivacySecurityController controller: app.createPrivacySecurityPage(page)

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
        title: qsTrId("settingsPrivacy")
        onBackRequested: page.backRequested()

        // This device's place in the account's encryption.
        SettingsSection {
            objectName: "device_security_section"
            visible: page.controller.deviceSecurityShown
                     && (page.controller.verifyDeviceShown || page.controller.recoveryKeyShown)
            Layout.fillWidth: true
            wide: page.wide
            SettingsTile {
                objectName: "device_security_verify"
                visible: page.controller.verifyDeviceShown
                wide: page.wide
                iconName: "verified_user"
                title: qsTrId("verifyThisDevice")
                subtitle: qsTrId("verifyDeviceLocked")
                onActivated: page.controller.verifyDevice()
            }
            SettingsTile {
                objectName: "device_security_recovery_key"
                visible: page.controller.recoveryKeyShown
                wide: page.wide
                iconName: "key"
                title: qsTrId("recoveryKeyTitle")
                onActivated: page.controller.showRecoveryKey()
            }
        }

        // Who may message, who may call: two radio rows each.
        Repeater {
            model: [
                { section: "messages", icon: "chat", title: qsTrId("privacyWhoCanMessage"),
                  footer: "" },
                { section: "calls", icon: "call", title: qsTrId("privacyWhoCanCall"),
                  footer: qsTrId("privacyCallsFooter") }
            ]
            delegate: SettingsSection {
                id: audienceSection
                // A record of the list above.
                required property var modelData
                readonly property string current: modelData.section === "messages"
                                                  ? page.controller.messages
                                                  : page.controller.calls
                objectName: "privacy_" + modelData.section + "_section"
                Layout.fillWidth: true
                wide: page.wide
                title: modelData.title
                footer: modelData.footer
                Repeater {
                    model: [
                        { audience: "everyone", name: qsTrId("privacyEveryone") },
                        { audience: "contacts", name: qsTrId("privacyOnlyContacts") }
                    ]
                    delegate: SettingsTile {
                        id: audienceRow
                        // A record of the list above.
                        required property var modelData
                        objectName: "privacy_" + audienceSection.modelData.section + "_"
                                    + modelData.audience
                        wide: page.wide
                        iconName: audienceSection.modelData.icon
                        title: modelData.name
                        hasAction: !page.controller.saving
                        trailingItem: RadioButton {
                            enabled: !page.controller.saving
                            checked: audienceSection.current === audienceRow.modelData.audience
                            onToggled: page.controller.choose(audienceSection.modelData.section,
                                                              audienceRow.modelData.audience)
                        }
                        onActivated: page.controller.choose(audienceSection.modelData.section,
                                                            modelData.audience)
                    }
                }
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
                subtitle: String(page.controller.blockedCount)
                onActivated: page.controller.openBlockedUsers()
            }
        }

        SettingsSection {
            objectName: "app_lock_section"
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("appLockTitle")
            footer: qsTrId("appLockFooter")
            SettingsTile {
                objectName: "app_lock_switch_row"
                wide: page.wide
                iconName: "lock"
                title: qsTrId("appLockUse")
                trailingItem: AppSwitch {
                    objectName: "app_lock_switch"
                    checked: page.controller.lockEnabled
                    onToggled: page.controller.setLockEnabled(checked)
                }
                onActivated: page.controller.setLockEnabled(!page.controller.lockEnabled)
            }
        }

        SettingsSection {
            objectName: "app_lock_biometrics_section"
            visible: page.controller.lockEnabled && page.controller.biometricsAvailable
            Layout.fillWidth: true
            wide: page.wide
            footer: qsTrId("appLockBiometricsFooter")
            SettingsTile {
                objectName: "app_lock_biometrics_row"
                wide: page.wide
                iconName: "fingerprint"
                title: qsTrId("appLockBiometricsRow")
                trailingItem: AppSwitch {
                    checked: page.controller.useBiometrics
                    onToggled: page.controller.toggleBiometricUnlock()
                }
                onActivated: page.controller.toggleBiometricUnlock()
            }
        }

        SettingsSection {
            objectName: "app_lock_reset_section"
            visible: page.controller.lockEnabled
            Layout.fillWidth: true
            wide: page.wide
            SettingsTile {
                objectName: "app_lock_reset_pin"
                wide: page.wide
                iconName: "password"
                title: qsTrId("appLockResetPin")
                onActivated: page.controller.setUpAppLockPin()
            }
        }
    }
}
