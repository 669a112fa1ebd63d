pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The account's Telegram links: the bridge's state, one card per linked Telegram account with
// Reconnect and Disconnect, and linking another account.
Item {
    id: page
    objectName: "telegram_accounts_page"

    required property ChatApp app
    property bool wide: true
    readonly property TelegramAccountsController controller: app.createTelegramAccountsPage(page)
    readonly property int headerCircle: 72
    readonly property int headerIcon: 44
    readonly property int avatarSize: 48

    signal backRequested()

    Component.onCompleted: {
        if (controller && app.router)
            controller.setLocation(app.router.location)
    }
    Component.onDestruction: {
        if (controller)
            controller.dispose()
    }

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) { page.app.showAppMessage(text) }
        function onLoginRequested(dialog: TelegramLoginController) {
            loginDialog.controller = dialog
            loginDialog.open()
        }
        function onChanged() { revealTimer.restart() }
    }

    // The card of the requested account scrolls into view once it is built.
    Timer {
        id: revealTimer
        interval: 0
        onTriggered: {
            const wanted = page.controller ? page.controller.requestedAccount : ""
            if (wanted.length === 0)
                return
            for (let i = 0; i < accountRepeater.count; ++i) {
                const card = accountRepeater.itemAt(i)
                if (card && card.loginId === wanted) {
                    card.reveal()
                    page.controller.accountRevealed(wanted)
                    return
                }
            }
        }
    }

    TelegramLoginDialog {
        id: loginDialog
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        onClosed: controller = null
    }

    SettingsPageScaffold {
        id: scaffold
        anchors.fill: parent
        wide: page.wide
        title: page.controller ? page.controller.title : "Telegram"
        onBackRequested: page.backRequested()

        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingSmall
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: page.headerCircle
                implicitHeight: page.headerCircle
                radius: width / 2
                color: Theme.primary
                AppIcon {
                    anchors.centerIn: parent
                    name: "telegram"
                    size: page.headerIcon
                    color: Theme.onAccent
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                text: scaffold.title
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.textSecondary
                text: qsTrId("telegramAccountsIntro")
            }
        }

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            visible: page.controller && page.controller.loading
            running: visible
        }

        SettingsSection {
            objectName: "telegram_status_error"
            Layout.fillWidth: true
            wide: page.wide
            visible: page.controller && page.controller.errorText.length > 0
            TelegramStatusChip {
                Layout.margins: Theme.spacingLarge
                text: page.controller ? page.controller.errorText : ""
                dot: page.controller && page.controller.errorDot
                role: "error"
            }
            SettingsTile {
                objectName: "telegram_try_again"
                wide: page.wide
                iconName: "refresh"
                title: qsTrId("tryAgain")
                hasAction: page.controller && !page.controller.loading
                onActivated: page.controller.refresh()
            }
        }

        Repeater {
            id: accountRepeater
            model: page.controller ? page.controller.accounts : []
            delegate: SettingsSection {
                id: card
                required property var modelData
                readonly property string loginId: modelData.id
                objectName: modelData.key
                Layout.fillWidth: true
                wide: page.wide

                function reveal() { scaffold.revealItem(card) }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: Theme.spacingLarge
                    spacing: Theme.spacingMedium
                    Rectangle {
                        implicitWidth: page.avatarSize
                        implicitHeight: page.avatarSize
                        radius: width / 2
                        color: Theme.backgroundAlt
                        Label {
                            anchors.centerIn: parent
                            textFormat: Text.PlainText
                            color: Theme.primary
                            text: card.modelData.label.length > 0
                                  ? card.modelData.label.charAt(0).toUpperCase() : ""
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingTiny
                        Label {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: card.modelData.label
                        }
                        Label {
                            visible: text.length > 0
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            text: card.modelData.phone
                        }
                        Label {
                            visible: text.length > 0
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            text: card.modelData.username
                        }
                        TelegramStatusChip {
                            objectName: "telegram_status_" + card.modelData.id
                            text: card.modelData.status
                            dot: card.modelData.dot
                            role: card.modelData.dotRole
                        }
                    }
                }
                SettingsTile {
                    objectName: "reconnect_telegram_" + card.modelData.id
                    visible: card.modelData.reconnect
                    wide: page.wide
                    iconName: "refresh"
                    title: qsTrId("telegramReconnect")
                    hasAction: page.controller && page.controller.controlsEnabled
                    onActivated: page.controller.relinkAccount(card.modelData.id)
                }
                SettingsTile {
                    objectName: "disconnect_telegram_" + card.modelData.id
                    wide: page.wide
                    iconName: "link_off"
                    destructive: true
                    title: qsTrId("telegramDisconnect")
                    hasAction: page.controller && page.controller.controlsEnabled
                    // A destructive row has no chevron: the slot holds only the progress.
                    trailingItem: BusyIndicator {
                        visible: card.modelData.disconnecting
                        running: visible
                        implicitWidth: Theme.iconSmall
                        implicitHeight: Theme.iconSmall
                    }
                    onActivated: page.controller.disconnectAccount(card.modelData.id)
                }
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            visible: page.controller && page.controller.showLink
            SettingsTile {
                objectName: "connect_telegram_button"
                wide: page.wide
                iconName: "add"
                title: qsTrId("telegramLinkAnother")
                hasAction: page.controller && page.controller.controlsEnabled
                onActivated: page.controller.relinkAccount("")
            }
        }

        // The account's Telegram chats.
        SettingsSection {
            objectName: "telegram_chats"
            Layout.fillWidth: true
            wide: page.wide
            visible: page.controller && page.controller.chats.length > 0
            Repeater {
                model: page.controller ? page.controller.chats : []
                delegate: SettingsTile {
                    required property var modelData
                    objectName: "telegram_chat_" + modelData.roomId
                    wide: page.wide
                    iconName: "send"
                    title: modelData.name
                    onActivated: page.controller.openChat(modelData.roomId)
                }
            }
        }

        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: qsTrId("telegramAccountsFooter")
        }
    }
}
