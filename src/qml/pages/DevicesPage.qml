pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The Active sessions page: this device, then the account's other devices; rename one or
// sign one or all others out.
Item {
    id: page
    objectName: "devices_page"

    required property ChatApp app
    property bool wide: true
    readonly property DevicesController controller: app.createDevicesPage(page)

    signal backRequested()

    Component.onDestruction: {
        if (controller)
            controller.dispose()
    }

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) { page.app.showAppMessage(text) }
    }

    // One device: tapping renames it, the button at its end signs it out.
    component DeviceTile: SettingsTile {
        id: deviceTile
        required property deviceRow device
        property bool busy: false
        signal signOutRequested()
        signal renameRequested()
        objectName: "device_row_" + device.deviceId
        iconName: device.iconName
        title: device.name
        subtitle: device.thisDevice
                  ? (device.lastActive !== "" ? qsTrId("devicesThisDevice") + "\n" + device.lastActive
                                             : qsTrId("devicesThisDevice"))
                  : device.lastActive
        trailingItem: ToolButton {
            objectName: "device_sign_out_" + deviceTile.device.deviceId
            enabled: !deviceTile.busy
            text: Theme.icon("logout")
            font.family: Theme.iconFamily
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("settingsLogout")
            onClicked: deviceTile.signOutRequested()
        }
        onActivated: renameRequested()
    }

    SettingsPageScaffold {
        anchors.fill: parent
        wide: page.wide
        title: qsTrId("settingsActiveSessions")
        onBackRequested: page.backRequested()

        // The account's Telegram logins through the company's bridge.
        SettingsSection {
            objectName: "device_telegram_sessions"
            visible: page.controller.telegramShown
            Layout.fillWidth: true
            wide: page.wide
            title: "Telegram"
            Repeater {
                model: page.controller.telegramLogins
                delegate: SettingsTile {
                    id: telegramRow
                    required property var modelData
                    property Item chip: TelegramStatusChip {
                        maximumWidth: telegramRow.width * 0.4
                        text: telegramRow.modelData.status
                        dot: telegramRow.modelData.statusDot
                        role: telegramRow.modelData.statusRole
                    }
                    objectName: "device_telegram_account_" + modelData.id
                    wide: page.wide
                    iconName: "send"
                    title: modelData.name
                    subtitle: modelData.subtitle
                    trailingItem: chip
                    onActivated: page.controller.openTelegramAccount(modelData.id)
                }
            }
            SettingsTile {
                id: telegramManage
                objectName: "device_telegram_manage"
                readonly property int failureWidth: 140
                // A small spinner in place of the chevron while the status loads.
                property Item spinner: BusyIndicator {
                    running: page.controller.telegramLoading
                    implicitWidth: Theme.iconMedium
                    implicitHeight: Theme.iconMedium
                }
                // The bridge's error while no account is known.
                property Item failure: TelegramStatusChip {
                    objectName: "device_telegram_failure"
                    maximumWidth: telegramManage.failureWidth
                    text: page.controller.telegramFailure
                    role: "error"
                }
                wide: page.wide
                iconName: "settings"
                title: "Telegram"
                subtitle: page.controller.telegramSubtitle
                trailingItem: page.controller.telegramLoading ? spinner
                    : page.controller.telegramFailure.length > 0 ? failure : null
                onActivated: page.controller.manageTelegram()
            }
        }

        BusyIndicator {
            objectName: "devices_loading"
            visible: page.controller.loading
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }

        SettingsSection {
            objectName: "devices_error_section"
            visible: page.controller.errorText !== ""
            Layout.fillWidth: true
            wide: page.wide
            SettingsTile {
                wide: page.wide
                destructive: true
                hasAction: false
                iconName: "error"
                title: page.controller.errorText
            }
        }

        SettingsSection {
            objectName: "devices_this_device_section"
            visible: page.controller.hasThisDevice
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("devicesThisDevice")
            DeviceTile {
                wide: page.wide
                device: page.controller.thisDevice
                busy: page.controller.busy
                onSignOutRequested: page.controller.signOut(device.deviceId)
                onRenameRequested: page.controller.rename(device.deviceId)
            }
        }

        SettingsSection {
            objectName: "devices_sign_out_others_section"
            visible: !page.controller.loading && page.controller.otherDevices.length > 0
            Layout.fillWidth: true
            wide: page.wide
            SettingsTile {
                objectName: "devices_sign_out_others"
                wide: page.wide
                destructive: true
                hasAction: !page.controller.busy
                iconName: "logout"
                title: qsTrId("devicesSignOutOthers")
                onActivated: page.controller.signOutOthers()
            }
        }

        SettingsSection {
            objectName: "devices_others_section"
            visible: !page.controller.loading && page.controller.errorText === ""
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("settingsActiveSessions")
            Repeater {
                model: page.controller.otherDevices
                delegate: DeviceTile {
                    required property deviceRow modelData
                    wide: page.wide
                    device: modelData
                    busy: page.controller.busy
                    onSignOutRequested: page.controller.signOut(device.deviceId)
                    onRenameRequested: page.controller.rename(device.deviceId)
                }
            }
            SettingsTile {
                objectName: "devices_none"
                visible: page.controller.otherDevices.length === 0
                wide: page.wide
                hasAction: false
                iconName: "devices"
                title: qsTrId("devicesNoOthers")
            }
        }
    }
}
