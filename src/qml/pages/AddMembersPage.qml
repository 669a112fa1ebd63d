pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// Adding colleagues to a group: a search over the viewer's contacts, a tick per person, and
// one button that invites them all.
Item {
    id: page
    objectName: "add_members_page"

    required property ChatApp app
    required property string roomId
    property bool wide: true
    readonly property AddMembersController controller: app.createAddMembersPage(roomId, page)
    readonly property int avatarSize: 40
    readonly property bool ready: controller.access === GroupAccess.Ready
    // The column's width in the wide layout; the narrow one uses the whole page.
    readonly property int contentMaxWidth: wide ? 570 : width

    signal backRequested()
    signal profileRequested(string userId)

    Component.onDestruction: {
        if (controller)
            controller.dispose()
    }

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) {
            page.app.showAppMessage(text)
        }
        function onCloseRequested() { page.backRequested() }
        function onProfileRequested(userId: string) { page.profileRequested(userId) }
        function onAddContactRequested(username: string) {
            addContactSheet.initialUsername = username
            addContactSheet.controller = page.controller.createAddContact(username,
                                                                          addContactSheet)
            addContactSheet.open()
        }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        anchors.bottomMargin: addButton.visible ? addButton.height + 2 * Theme.spacingLarge : 0
        wide: page.wide
        maxListWidth: page.contentMaxWidth
        alwaysShowBack: true
        title: page.ready ? qsTrId("addMembersTitle") : ""
        // While invitations go out the page stays.
        onBackRequested: if (!page.controller.busy) page.backRequested()

        Label {
            objectName: "add_members_unavailable"
            visible: !page.ready
            Layout.alignment: Qt.AlignHCenter
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: page.controller.access === GroupAccess.Gone ? qsTrId("groupNoLongerParticipating")
                                                              : qsTrId("noPermission")
        }

        TextField {
            id: searchField
            objectName: "add_members_search"
            visible: page.ready
            Layout.fillWidth: true
            enabled: !page.controller.busy
            placeholderText: qsTrId("memberChooserSearch")
            inputMethodHints: Qt.ImhNoPredictiveText
            leftPadding: searchIcon.width + 2 * Theme.spacingSmall
            rightPadding: clearButton.visible ? clearButton.width + Theme.spacingSmall
                                              : Theme.spacingSmall
            text: page.controller.query
            onTextEdited: page.controller.query = text
            onAccepted: page.controller.query = text
            background: FilledFieldBackground {
                objectName: "add_members_search_fill"
                field: searchField
            }
            AppIcon {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingSmall
                anchors.verticalCenter: parent.verticalCenter
                visible: !page.controller.searching
                name: "search"
                size: Theme.iconSmall
                color: Theme.textSecondary
            }
            BusyIndicator {
                objectName: "add_members_searching"
                anchors.centerIn: searchIcon
                width: Theme.iconSmall
                height: Theme.iconSmall
                visible: page.controller.searching
                running: visible
            }
            HeaderIconButton {
                id: clearButton
                objectName: "add_members_clear"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: searchField.text !== ""
                enabled: searchField.enabled
                iconName: "close"
                tip: qsTrId("addMembersClear")
                onClicked: page.controller.clearQuery()
            }
        }

        // Nothing to list: what was searched, or the error and its retry.
        ColumnLayout {
            objectName: "add_members_status"
            visible: page.ready && !page.controller.searching
                     && page.controller.results.length === 0 && !page.controller.offersAddContact
            Layout.fillWidth: true
            spacing: Theme.spacingMedium
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                name: page.controller.errorText !== "" ? "error_outline" : "person_search"
                size: Theme.iconLarge
                color: Theme.textSecondary
            }
            Label {
                objectName: "add_members_status_text"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.textSecondary
                text: page.controller.errorText !== "" ? page.controller.errorText
                                                       : page.controller.statusText
            }
            RetryButton {
                objectName: "add_members_retry"
                visible: page.controller.errorText !== ""
                Layout.alignment: Qt.AlignHCenter
                onClicked: page.controller.retry()
            }
        }

        SettingsSection {
            objectName: "add_members_results"
            visible: page.ready
                     && (page.controller.results.length > 0 || page.controller.offersAddContact)
            Layout.fillWidth: true
            wide: page.wide

            Repeater {
                model: page.controller.results
                delegate: SettingsTile {
                    id: resultRow
                    required property var modelData
                    objectName: "add_members_row_" + modelData.userId
                    wide: page.wide
                    title: modelData.name
                    highlighted: modelData.selected
                    hasAction: !modelData.member && !page.controller.busy
                    onActivated: page.controller.toggle(modelData.userId)
                    leadingItem: Avatar {
                        helper: page.app.avatar
                        name: resultRow.modelData.name
                        uri: resultRow.modelData.avatarUrl
                        size: page.avatarSize
                        TapHandler {
                            onTapped: page.controller.openProfile(resultRow.modelData.userId)
                        }
                    }
                    trailingText: modelData.member ? qsTrId("groupRoleMember") : ""
                    trailingItem: SelectionTick {
                        objectName: "add_members_tick"
                        visible: !resultRow.modelData.member
                        enabled: !page.controller.busy
                        checked: resultRow.modelData.selected
                        onToggled: page.controller.toggle(resultRow.modelData.userId)
                    }
                }
            }
            SettingsTile {
                objectName: "add_contact_search_action"
                visible: page.controller.offersAddContact
                wide: page.wide
                iconName: "person_add"
                title: page.controller.addContactLabel
                hasAction: !page.controller.busy
                onActivated: page.controller.addTypedContact()
            }
        }
    }

    FilledPillButton {
        id: addButton
        objectName: "group_add_members"
        visible: page.ready
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingLarge
        width: Math.min(parent.width - 2 * Theme.spacingLarge, page.contentMaxWidth)
        enabled: page.controller.canAdd
        busy: page.controller.busy
        text: page.controller.addLabel
        onClicked: page.controller.inviteSelected()
    }

    AddContactSheet {
        id: addContactSheet
        placement: page.app.contactSheetPlacement(windowWidth, windowHeight)
        avatarHelper: page.app.avatar
        offersMyQrCode: false
        onResultChosen: (result) => page.controller.contactAdded(result)
    }
}
