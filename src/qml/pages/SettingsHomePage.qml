pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The Settings tab: the active account's card, the accounts, the entries to every settings
// page, About and Logout.
Item {
    id: page
    objectName: "settings_home_page"

    required property ChatApp app
    property bool wide: true
    readonly property SettingsHomeController controller: app.createSettingsHomePage(page)
    readonly property AccountSwitcher accounts: app.accountSwitcher
    readonly property int wideAvatarSize: 80
    readonly property int narrowAvatarSize: 110
    readonly property int narrowNameSize: 28
    readonly property int accountAvatarSize: 36

    Binding {
        target: page.controller
        property: "wide"
        value: page.wide
    }
    Binding {
        target: page.controller
        property: "location"
        value: page.app.router ? page.app.router.location : ""
    }

    Component.onDestruction: {
        if (controller)
            controller.dispose()
    }

    // The account's own QR code; the one way both layouts open it.
    function showQrLoginSheet() {
        myQrSheet.open()
    }

    Connections {
        target: page.controller
        function onLanguageRequested() { languageSheet.open() }
        function onAboutRequested() { page.app.showAboutAppDialog() }
        function onVerifyDeviceRequested() { page.app.openVerifyDevicePage() }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        wide: page.wide
        headerShown: page.wide
        title: page.controller.title

        // The profile card.
        Item {
            objectName: "settings_profile_card"
            visible: page.controller.hasProfile
            Layout.fillWidth: true
            implicitHeight: page.wide ? wideCard.implicitHeight : narrowCard.implicitHeight

            ItemDelegate {
                id: wideCard
                objectName: "settings_profile_card_wide"
                visible: page.wide
                width: parent.width
                padding: Theme.spacingLarge
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("settingsEditProfile")
                ToolTip.delay: Theme.durationPulse
                onClicked: page.controller.activate("profile")
                background: Rectangle {
                    radius: Theme.radiusLarge
                    color: page.controller.profileHighlighted ? Theme.backgroundAlt : Theme.card
                }
                contentItem: RowLayout {
                    spacing: Theme.spacingLarge
                    Avatar {
                        helper: page.app.avatar
                        name: page.controller.displayName
                        uri: page.controller.avatarUrl
                        size: page.wideAvatarSize
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingTiny
                        Label {
                            objectName: "settings_profile_name"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.pixelSize: Theme.textTitle
                            font.weight: Font.DemiBold
                            color: Theme.textPrimary
                            text: page.controller.displayName
                        }
                        Label {
                            objectName: "settings_profile_handle"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.textSecondary
                            text: page.controller.handleLine
                        }
                        Label {
                            objectName: "settings_profile_status"
                            Layout.fillWidth: true
                            visible: text !== ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: Theme.textSecondary
                            text: page.controller.statusMessage
                        }
                        Label {
                            objectName: "settings_profile_phone"
                            Layout.fillWidth: true
                            visible: text !== ""
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            text: page.controller.phone
                        }
                    }
                    Button {
                        objectName: "settings_my_qr_button"
                        flat: true
                        icon.name: "qr_code"
                        text: qsTrId("myQrCode")
                        onClicked: page.showQrLoginSheet()
                    }
                }
            }

            ColumnLayout {
                id: narrowCard
                objectName: "settings_profile_card_narrow"
                visible: !page.wide
                width: parent.width
                spacing: Theme.spacingSmall
                Avatar {
                    Layout.alignment: Qt.AlignHCenter
                    helper: page.app.avatar
                    name: page.controller.displayName
                    uri: page.controller.avatarUrl
                    size: page.narrowAvatarSize
                    TapHandler {
                        onTapped: page.controller.activate("profile")
                    }
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: page.narrowNameSize
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                    text: page.controller.displayName
                }
                Label {
                    objectName: "settings_profile_handle_narrow"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.textSecondary
                    text: page.controller.handleLine
                }
                Label {
                    Layout.fillWidth: true
                    visible: text !== ""
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.textSecondary
                    text: page.controller.statusMessage
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: Theme.spacingSmall
                    Button {
                        objectName: "settings_my_qr_button_narrow"
                        flat: true
                        icon.name: "qr_code"
                        display: AbstractButton.IconOnly
                        text: qsTrId("myQrCode")
                        ToolTip.visible: hovered
                        ToolTip.text: qsTrId("myQrCode")
                        onClicked: page.showQrLoginSheet()
                    }
                    Button {
                        flat: true
                        text: qsTrId("settingsEdit")
                        ToolTip.visible: hovered
                        ToolTip.text: qsTrId("settingsEditProfile")
                        onClicked: page.controller.activate("profile")
                    }
                }
            }
        }

        // The signed-in accounts and the way to add one.
        SettingsSection {
            objectName: "settings_accounts"
            visible: page.accounts !== null
            wide: page.wide
            Repeater {
                model: page.accounts
                delegate: SettingsTile {
                    id: accountRow
                    required property string clientName
                    required property string displayName
                    required property string avatarUrl
                    required property string localpart
                    required property string unreadText
                    required property int unreadCount
                    required property bool current
                    objectName: "kivo_account_" + clientName
                    wide: page.wide
                    title: displayName
                    subtitle: localpart
                    highlighted: page.wide && current
                    leadingItem: Avatar {
                        objectName: "account_avatar"
                        helper: page.app.avatar
                        name: accountRow.displayName
                        uri: accountRow.avatarUrl
                        size: page.accountAvatarSize
                    }
                    trailingItem: RowLayout {
                        spacing: Theme.spacingSmall
                        UnreadCountBadge {
                            count: accountRow.unreadCount
                            text: accountRow.unreadText
                        }
                        AppIcon {
                            visible: page.wide && accountRow.current
                            name: "check"
                            size: Theme.iconMedium
                            color: Theme.primary
                        }
                    }
                    onActivated: page.accounts.select(accountRow.clientName)
                }
            }
            SettingsTile {
                objectName: "kivo_add_account"
                visible: page.accounts !== null && page.accounts.canAddAccount
                wide: page.wide
                iconName: "add"
                title: qsTrId("signInAddAccount")
                onActivated: page.accounts.addAccount()
            }
        }

        SettingsSection {
            wide: page.wide
            SettingsEntryRows {
                model: page.controller.profileEntries
                wide: page.wide
                entryStyle: true
                onActivated: key => page.controller.activate(key)
            }
        }

        SettingsSection {
            objectName: "settings_general_section"
            wide: page.wide
            SettingsEntryRows {
                model: page.controller.generalEntries
                wide: page.wide
                entryStyle: true
                onActivated: key => page.controller.activate(key)
            }
        }

        SettingsSection {
            objectName: "settings_encryption_section"
            visible: page.controller.encryptionEntries.length > 0
            wide: page.wide
            SettingsEntryRows {
                model: page.controller.encryptionEntries
                wide: page.wide
                entryStyle: true
                onActivated: key => page.controller.activate(key)
            }
        }

        // "Manage system" for administrators and sign-in approvers.
        SettingsSection {
            objectName: "settings_admin_section"
            visible: page.controller.adminEntries.length > 0
            wide: page.wide
            Repeater {
                model: page.controller.adminEntries
                delegate: SettingsTile {
                    required property settingsEntry modelData
                    objectName: "settings_row_" + modelData.key
                    wide: page.wide
                    entryStyle: true
                    iconName: modelData.icon
                    title: modelData.title
                    subtitle: modelData.subtitle
                    highlighted: modelData.highlighted
                    trailingItem: AdminCountBadge {
                        count: page.controller.adminBadgeCount
                    }
                    onActivated: page.controller.activate(modelData.key)
                }
            }
        }

        // The linked Telegram accounts: a row opens the account's Telegram folder; a secondary
        // click or a long press opens the account on the Telegram accounts page.
        SettingsSection {
            objectName: "settings_telegram_accounts"
            // The accounts' avatars are wider than a row's icon.
            dividerIndent: 68
            visible: page.controller.telegramShown
            wide: page.wide
            Repeater {
                model: page.controller.telegramAccounts
                delegate: SettingsTile {
                    id: telegramRow
                    required property var modelData
                    objectName: modelData.key
                    wide: page.wide
                    entryStyle: true
                    iconName: "telegram"
                    title: modelData.label
                    subtitle: modelData.subtitle
                    trailingDot: modelData.problem
                    trailingText: modelData.unread > 0 ? String(modelData.unread) : ""
                    onActivated: page.controller.openTelegramFolder(modelData.id)
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: page.controller.openTelegramAccount(telegramRow.modelData.id)
                    }
                    TapHandler {
                        onLongPressed: page.controller.openTelegramAccount(telegramRow.modelData.id)
                    }
                }
            }
            SettingsTile {
                objectName: "settings_add_telegram_account"
                wide: page.wide
                entryStyle: true
                iconName: "add"
                title: page.controller.telegramLinkText
                hasAction: page.controller.telegramLinkEnabled
                onActivated: page.controller.linkTelegram()
            }
        }

        SettingsSection {
            visible: page.controller.linkedSystemEntries.length > 0
            wide: page.wide
            SettingsEntryRows {
                model: page.controller.linkedSystemEntries
                wide: page.wide
                entryStyle: true
                onActivated: key => page.controller.activate(key)
            }
        }

        SettingsSection {
            wide: page.wide
            SettingsEntryRows {
                model: page.controller.aboutEntries
                wide: page.wide
                entryStyle: true
                onActivated: key => page.controller.activate(key)
            }
        }

        SettingsSection {
            wide: page.wide
            SettingsEntryRows {
                model: page.controller.logoutEntries
                wide: page.wide
                entryStyle: true
                onActivated: key => page.controller.activate(key)
            }
        }
    }

    // The language choice, a modal bottom sheet; a tap closes it with that language.
    AppSheet {
        id: languageSheet
        objectName: "settings_language_sheet"
        placement: page.app.bottomSheetPlacement(windowWidth, windowHeight)
        contentHeightWanted: languageColumn.implicitHeight + 2 * Theme.spacingLarge
        ColumnLayout {
            id: languageColumn
            x: Theme.spacingLarge
            y: Theme.spacingLarge
            width: languageSheet.width - 2 * Theme.spacingLarge
            spacing: Theme.spacingMedium
            Label {
                textFormat: Text.PlainText
                font.pixelSize: Theme.textTitle
                font.weight: Font.DemiBold
                color: Theme.textPrimary
                text: qsTrId("settingsLanguage")
            }
            SettingsSection {
                Layout.fillWidth: true
                Repeater {
                    model: page.controller.languageEntries
                    delegate: SettingsTile {
                        id: languageRow
                        required property settingsEntry modelData
                        objectName: "settings_language_" + modelData.key
                        iconName: modelData.icon
                        title: modelData.title
                        trailingItem: AppIcon {
                            name: "check"
                            size: Theme.iconMedium
                            color: Theme.primary
                            opacity: languageRow.modelData.highlighted ? 1 : 0
                        }
                        onActivated: {
                            languageSheet.close()
                            page.controller.chooseLanguage(languageRow.modelData.key)
                        }
                    }
                }
            }
        }
    }

    MyQrCodeSheet {
        id: myQrSheet
        parent: Overlay.overlay
        app: page.app
    }
}
