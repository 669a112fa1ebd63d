pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The accounts signed in on this device, opened from the account avatar: choosing one makes
// it the active account, "Add account" signs in one more while a place is free.
Popup {
    id: menu
    objectName: "account_menu"

    required property AccountSwitcher switcher
    required property AvatarHelper avatarHelper

    // "About ZaviVari" was chosen.
    signal aboutRequested()

    width: 320
    padding: Theme.spacingSmall
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        radius: Theme.radiusLarge
        color: Theme.card
        border.color: Theme.divider
    }

    ColumnLayout {
        width: menu.availableWidth
        spacing: 0

        Label {
            objectName: "account_menu_title"
            Layout.fillWidth: true
            Layout.margins: Theme.spacingMedium
            font.pixelSize: Theme.textTitle
            color: Theme.textPrimary
            text: qsTrId("accountsTitle")
        }

        Repeater {
            model: menu.switcher
            delegate: ItemDelegate {
                id: row
                required property string clientName
                required property string displayName
                required property string avatarUrl
                required property string localpart
                required property string unreadText
                required property int unreadCount
                required property bool current

                objectName: "kivo_account_" + clientName
                Layout.fillWidth: true
                background: Rectangle {
                    radius: Theme.radiusSmall
                    color: row.current || row.hovered ? Theme.inputFill : Theme.card
                }
                onClicked: {
                    menu.close()
                    menu.switcher.select(clientName)
                }

                contentItem: RowLayout {
                    spacing: Theme.spacingMedium

                    Avatar {
                        helper: menu.avatarHelper
                        name: row.displayName
                        uri: row.avatarUrl
                        size: 36
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            objectName: "account_menu_name_" + row.clientName
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            color: Theme.textPrimary
                            text: row.displayName
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: row.localpart.length > 0
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.textCaption
                            color: Theme.textSecondary
                            text: row.localpart
                        }
                    }

                    Label {
                        objectName: "account_menu_unread_" + row.clientName
                        textFormat: Text.PlainText
                        visible: row.unreadCount > 0
                        Layout.minimumWidth: Theme.iconSmall
                        Layout.preferredHeight: Theme.iconSmall
                        leftPadding: Theme.spacingXSmall
                        rightPadding: Theme.spacingXSmall
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: Theme.textBadge
                        color: Theme.onError
                        text: row.unreadText
                        background: Rectangle {
                            radius: height / 2
                            color: Theme.error
                        }
                    }

                    AppIcon {
                        objectName: "account_menu_current_" + row.clientName
                        visible: row.current
                        name: "check"
                        size: Theme.iconMedium
                        color: Theme.primary
                    }
                }
            }
        }

        ItemDelegate {
            id: addRow
            objectName: "kivo_add_account"
            Layout.fillWidth: true
            visible: menu.switcher.canAddAccount
            background: Rectangle {
                radius: Theme.radiusSmall
                color: addRow.hovered ? Theme.inputFill : Theme.card
            }
            text: qsTrId("signInAddAccount")
            onClicked: {
                menu.close()
                menu.switcher.addAccount()
            }

            contentItem: RowLayout {
                spacing: Theme.spacingMedium
                AppIcon {
                    Layout.preferredWidth: 36
                    name: "add"
                    color: Theme.primary
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    color: Theme.textPrimary
                    text: addRow.text
                }
            }
        }

        ItemDelegate {
            id: aboutRow
            objectName: "account_menu_about"
            Layout.fillWidth: true
            background: Rectangle {
                radius: Theme.radiusSmall
                color: aboutRow.hovered ? Theme.inputFill : Theme.card
            }
            text: qsTrId("aboutApp")
            onClicked: {
                menu.close()
                menu.aboutRequested()
            }

            contentItem: RowLayout {
                spacing: Theme.spacingMedium
                AppIcon {
                    Layout.preferredWidth: 36
                    name: "info_outline"
                    color: Theme.primary
                }
                Label {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    color: Theme.textPrimary
                    text: aboutRow.text
                }
            }
        }
    }
}
