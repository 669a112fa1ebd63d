pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The settings' "App on Mac" section: open at login and the menu-bar icon. Only on macOS;
// elsewhere it takes no space.
ColumnLayout {
    id: section
    objectName: "mac_app_settings_section"

    required property MacAppSettings settings

    visible: settings !== null && settings.shown
    spacing: Theme.spacingSmall

    Label {
        textFormat: Text.PlainText
        font.weight: Font.DemiBold
        color: Theme.textSecondary
        text: qsTrId("macAppSettingsTitle")
    }

    RowLayout {
        objectName: "mac_open_at_login"
        Layout.fillWidth: true
        spacing: Theme.spacingMedium
        AppIcon {
            name: "login"
            size: Theme.iconMedium
            color: Theme.textSecondary
        }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: qsTrId("macOpenAtLogin")
        }
        AppSwitch {
            objectName: "mac_open_at_login_switch"
            checked: section.settings !== null && section.settings.openAtLogin
            enabled: section.settings !== null && section.settings.loginSwitchEnabled
            onToggled: section.settings.setOpenAtLogin(checked)
        }
    }

    RowLayout {
        objectName: "mac_menu_bar_visible"
        Layout.fillWidth: true
        spacing: Theme.spacingMedium
        AppIcon {
            name: "desktop_mac"
            size: Theme.iconMedium
            color: Theme.textSecondary
        }
        Label {
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: qsTrId("macMenuBarIcon")
        }
        AppSwitch {
            objectName: "mac_menu_bar_visible_switch"
            checked: section.settings === null || section.settings.menuBarVisible
            enabled: section.settings !== null && section.settings.menuBarSwitchEnabled
            onToggled: section.settings.setMenuBarVisible(checked)
        }
    }

    Label {
        objectName: "mac_app_settings_note"
        Layout.fillWidth: true
        visible: text.length > 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.textSmall
        color: Theme.textSecondary
        text: section.settings ? section.settings.note : ""
    }
}
