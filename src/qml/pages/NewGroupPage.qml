pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import ZaviVari

// The new group wizard: the members first (colleagues or Telegram contacts), then the name
// and, in the app, a photo; Create makes the group once.
Item {
    id: page
    objectName: "new_group_page"

    required property ChatApp app
    property bool wide: true
    readonly property NewGroupController controller: app.createNewGroupPage(page)
    readonly property ContactPicker picker: controller.picker
    readonly property int avatarSize: 52
    readonly property int chipAvatar: 28
    readonly property int photoSize: 104
    readonly property bool membersStep: controller.step === 0

    signal backRequested()

    Component.onDestruction: {
        if (controller)
            controller.dispose()
    }

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) {
            page.app.showAppMessage(text)
        }
        function onNavigate(location: string) { page.app.router.go(location) }
        function onLeaveRequested() { page.backRequested() }
    }

    FileDialog {
        id: photoDialog
        objectName: "new_group_photo_picker"
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTrId("newGroupAddPhoto") + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
        onAccepted: page.controller.setPhotoFile(selectedFile)
    }

    AddContactSheet {
        id: addContactSheet
        parent: Overlay.overlay
        app: page.app
        avatarHelper: page.app.avatar
        onContactResult: (userId, displayName, avatarUrl, added) =>
                         page.controller.contactAdded(userId, displayName, avatarUrl)
    }

    SettingsPageScaffold {
        anchors.fill: parent
        anchors.bottomMargin: actionButton.height + 2 * Theme.spacingLarge
        wide: page.wide
        alwaysShowBack: true
        title: qsTrId("chatListNewGroup")
        onBackRequested: page.controller.back()

        Label {
            objectName: "new_group_count_line"
            visible: page.membersStep
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: page.controller.countLine
        }

        CreateInSelector {
            Layout.fillWidth: true
            picker: page.picker
            interactive: !page.controller.creating
            onChosen: loginId => page.controller.selectLogin(loginId)
        }

        // The chosen members as chips; removable on the members step.
        Flow {
            objectName: "new_group_chips"
            visible: page.controller.selected.length > 0
            Layout.fillWidth: true
            spacing: Theme.spacingSmall
            Repeater {
                model: page.controller.selected
                delegate: Frame {
                    id: memberChip
                    required property var modelData
                    padding: Theme.spacingXSmall
                    RowLayout {
                        spacing: Theme.spacingXSmall
                        Avatar {
                            helper: page.app.avatar
                            name: memberChip.modelData.name
                            uri: memberChip.modelData.avatarUrl
                            size: page.chipAvatar
                        }
                        Label {
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            text: memberChip.modelData.name
                        }
                        HeaderIconButton {
                            visible: page.membersStep
                            iconName: "close"
                            tip: qsTrId("addMembersClear")
                            onClicked: page.controller.toggleMember(memberChip.modelData.userId)
                        }
                    }
                }
            }
        }

        // The members step.
        Label {
            visible: page.membersStep
            textFormat: Text.PlainText
            font.pixelSize: Theme.textTitle
            text: qsTrId("newGroupSelectMembers")
        }
        Label {
            visible: page.membersStep
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: page.picker.telegramMode ? page.picker.sourceLine : qsTrId("newChatGroupSubtitle")
        }
        PeopleSearchField {
            visible: page.membersStep
            Layout.fillWidth: true
            picker: page.picker
        }
        PickerStatus {
            Layout.fillWidth: true
            picker: page.picker
            visible: page.membersStep && page.picker.statusText !== ""
        }
        SettingsSection {
            objectName: "new_group_results"
            visible: page.membersStep && page.picker.rows.length > 0
            Layout.fillWidth: true
            wide: page.wide
            Repeater {
                model: page.picker.rows
                delegate: SettingsTile {
                    id: memberRow
                    required property var modelData
                    readonly property bool chosen:
                        page.controller.selectedIds.indexOf(modelData.userId) >= 0
                    objectName: "new_group_row_" + modelData.userId
                    wide: page.wide
                    highlighted: chosen
                    title: modelData.name
                    subtitle: modelData.identifiers
                    onActivated: page.controller.toggleMember(modelData.userId)
                    leadingItem: Avatar {
                        helper: page.app.avatar
                        name: memberRow.modelData.name
                        uri: memberRow.modelData.avatarUrl
                        size: page.avatarSize
                    }
                    trailingItem: CheckBox {
                        checked: memberRow.chosen
                        onToggled: page.controller.toggleMember(memberRow.modelData.userId)
                    }
                }
            }
        }
        SettingsSection {
            visible: page.membersStep && page.controller.offerAddContact
            Layout.fillWidth: true
            wide: page.wide
            SettingsTile {
                objectName: "new_group_add_contact"
                wide: page.wide
                iconName: "person_add"
                title: page.controller.addContactLabel
                onActivated: {
                    addContactSheet.initialUsername = page.picker.text.trim()
                    addContactSheet.open()
                }
            }
        }

        // The details step.
        ColumnLayout {
            visible: !page.membersStep
            Layout.fillWidth: true
            spacing: Theme.spacingMedium

            Label {
                textFormat: Text.PlainText
                font.pixelSize: Theme.textTitle
                text: qsTrId("chatListNewGroup")
            }
            Item {
                objectName: "new_group_photo"
                visible: !page.picker.telegramMode
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: page.photoSize
                implicitHeight: page.photoSize
                Image {
                    anchors.fill: parent
                    visible: page.controller.hasPhoto
                    source: page.controller.photoFile
                    fillMode: Image.PreserveAspectCrop
                }
                Avatar {
                    objectName: "new_group_avatar_preview"
                    anchors.fill: parent
                    visible: !page.controller.hasPhoto
                             && page.controller.groupName.trim() !== ""
                    helper: page.app.avatar
                    name: page.controller.groupName.trim()
                    size: page.photoSize
                }
                AppIcon {
                    anchors.centerIn: parent
                    visible: !page.controller.hasPhoto
                             && page.controller.groupName.trim() === ""
                    name: "add_a_photo"
                    size: Theme.iconLarge
                }
                TapHandler {
                    enabled: !page.controller.creating
                    onTapped: photoDialog.open()
                }
            }
            Button {
                visible: !page.picker.telegramMode
                Layout.alignment: Qt.AlignHCenter
                flat: true
                enabled: !page.controller.creating
                text: qsTrId("newGroupAddPhoto")
                onClicked: photoDialog.open()
            }
            TextField {
                objectName: "new_group_name"
                Layout.fillWidth: true
                placeholderText: qsTrId("newGroupName")
                readOnly: page.controller.creating
                inputMethodHints: Qt.ImhNoPredictiveText
                text: page.controller.groupName
                onTextEdited: page.controller.groupName = text
                onAccepted: page.controller.create()
            }
            Label {
                visible: page.controller.selected.length > 0
                textFormat: Text.PlainText
                color: Theme.textSecondary
                text: page.controller.countLine
            }
            Label {
                objectName: "new_group_error"
                visible: page.controller.errorText !== ""
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.error
                text: page.controller.errorText
            }
            Label {
                visible: page.controller.creating && page.picker.telegramMode
                textFormat: Text.PlainText
                color: Theme.textSecondary
                text: qsTrId("newGroupCreatingOnTelegram")
            }
        }
    }

    Button {
        id: actionButton
        objectName: "new_group_next"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacingLarge
        highlighted: true
        enabled: page.membersStep ? page.controller.canGoNext : !page.controller.creating
        text: page.membersStep ? page.controller.nextLabel
                               : page.controller.creating ? qsTrId("newGroupWorking")
                                                          : qsTrId("newGroupCreate")
        onClicked: page.membersStep ? page.controller.next() : page.controller.create()
    }
}
