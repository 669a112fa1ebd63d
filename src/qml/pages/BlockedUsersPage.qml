pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The Blocked users page: the account's ignore list, each with Unblock.
Item {
    id: page
    objectName: "blocked_users_page"

    required property ChatApp app
    property bool wide: true
    readonly property BlockedUsersController controller: app.createBlockedUsersPage(page)
    readonly property int avatarSize: 40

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
        alwaysShowBack: true
        title: qsTrId("blockedUsersTitle")
        onBackRequested: page.backRequested()

        BusyIndicator {
            objectName: "blocked_users_loading"
            visible: page.controller.loading
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }

        SettingsSection {
            objectName: "blocked_users_section"
            visible: !page.controller.loading
            Layout.fillWidth: true
            wide: page.wide
            title: page.controller.heading

            SettingsTile {
                objectName: "blocked_users_none"
                visible: page.controller.rows.length === 0
                wide: page.wide
                hasAction: false
                iconName: "block"
                title: page.controller.heading
            }
            Repeater {
                model: page.controller.rows
                delegate: SettingsTile {
                    id: blockedRow
                    required property blockedUserRow modelData
                    objectName: "blocked_user_" + modelData.userId
                    wide: page.wide
                    hasAction: false
                    title: modelData.name
                    leadingItem: Avatar {
                        helper: page.app.avatar
                        name: blockedRow.modelData.name
                        uri: blockedRow.modelData.avatarUrl
                        size: page.avatarSize
                    }
                    trailingItem: Button {
                        objectName: "unblock_button"
                        flat: true
                        palette.buttonText: Theme.error
                        text: qsTrId("unblockUser")
                        onClicked: page.controller.unblock(blockedRow.modelData.userId)
                    }
                }
            }
        }
    }
}
