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
    readonly property int photoBadge: 32
    readonly property int photoBadgeRing: 2
    // The wizard's content in the wide layout.
    readonly property int contentMaxWidth: 570
    // The chips come in over this long; the two steps cross-fade over as long.
    readonly property int chipsAppearMs: 240
    readonly property int stepFadeMs: 240
    readonly property bool membersStep: controller.step === 0

    signal backRequested()

    // The app lock waits while the system picker is open.
    function pickPhoto() {
        page.controller.setFilePickerOpen(true)
        photoDialog.open()
    }

    Component.onDestruction: {
        if (controller)
            controller.dispose()
    }

    // The chosen members as chips, in the order they were chosen; removable ones have a
    // remove control.
    component MemberChips: Flow {
        id: chips
        property bool removable: false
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
                        visible: chips.removable
                        iconName: "close"
                        tip: qsTrId("addMembersClear")
                        onClicked: page.controller.toggleMember(memberChip.modelData.userId)
                    }
                }
            }
        }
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
        onAccepted: {
            page.controller.setFilePickerOpen(false)
            page.controller.setPhotoFile(selectedFile)
        }
        onRejected: page.controller.setFilePickerOpen(false)
    }

    AddContactSheet {
        id: addContactSheet
        placement: page.app.contactSheetPlacement(windowWidth, windowHeight)
        avatarHelper: page.app.avatar
        onResultChosen: (result) => page.controller.contactAdded(result.userId,
                                                                 result.displayName,
                                                                 result.avatarUrl)
    }

    SettingsPageScaffold {
        anchors.fill: parent
        anchors.bottomMargin: actionButton.height + 2 * Theme.spacingLarge
        wide: page.wide
        alwaysShowBack: true
        // Narrow, the sheet's back says "Back"; neither layout's goes back while creating.
        backLabel: page.wide ? "" : qsTrId("back")
        backEnabled: !page.controller.creating
        maxListWidth: page.contentMaxWidth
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

        // The two steps, cross-faded; the page takes the height of the current one.
        Item {
            Layout.fillWidth: true
            implicitHeight: page.membersStep ? membersView.implicitHeight
                                             : detailsView.implicitHeight

            ColumnLayout {
                id: membersView
                objectName: "new_group_members_view"
                width: parent.width
                spacing: Theme.spacingXLarge
                opacity: page.membersStep ? 1 : 0
                visible: opacity > 0
                // The step fading out takes no more clicks.
                enabled: page.membersStep
                Behavior on opacity { NumberAnimation { duration: page.stepFadeMs } }

                Label {
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.textTitle
                    text: qsTrId("newGroupSelectMembers")
                }
                Label {
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    text: page.picker.telegramMode ? page.picker.sourceLine : qsTrId("newChatGroupSubtitle")
                }
                MemberChips {
                    objectName: "new_group_chips"
                    readonly property bool shown: page.controller.selected.length > 0
                    removable: true
                    visible: shown || opacity > 0
                    opacity: shown ? 1 : 0
                    Layout.fillWidth: true
                    Behavior on opacity { NumberAnimation { duration: page.chipsAppearMs } }
                }
                PeopleSearchField {
                    Layout.fillWidth: true
                    picker: page.picker
                }
                PickerStatus {
                    Layout.fillWidth: true
                    picker: page.picker
                    visible: page.picker.statusText !== ""
                }
                SettingsSection {
                    objectName: "new_group_results"
                    visible: page.picker.rows.length > 0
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
                            trailingItem: SelectionTick {
                                objectName: "new_group_tick"
                                checked: memberRow.chosen
                                onToggled: page.controller.toggleMember(memberRow.modelData.userId)
                            }
                        }
                    }
                }
                SettingsSection {
                    visible: page.controller.offerAddContact
                    Layout.fillWidth: true
                    wide: page.wide
                    SettingsTile {
                        objectName: "new_group_add_contact"
                        wide: page.wide
                        iconName: "person_add"
                        title: page.controller.addContactLabel
                        onActivated: {
                            addContactSheet.initialUsername = page.picker.text.trim()
                            addContactSheet.controller = page.app.createAddContactSheet(
                                        addContactSheet.initialUsername, addContactSheet)
                            addContactSheet.open()
                        }
                    }
                }
            }

            ColumnLayout {
                id: detailsView
                objectName: "new_group_details_view"
                width: parent.width
                opacity: page.membersStep ? 0 : 1
                visible: opacity > 0
                enabled: !page.membersStep
                Behavior on opacity { NumberAnimation { duration: page.stepFadeMs } }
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
                    // The preview's add-photo badge, at its bottom right.
                    Rectangle {
                        objectName: "new_group_photo_badge"
                        visible: !page.controller.hasPhoto
                                 && page.controller.groupName.trim() !== ""
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        width: page.photoBadge
                        height: page.photoBadge
                        radius: width / 2
                        color: Theme.accent
                        border.width: page.photoBadgeRing
                        border.color: Theme.background
                        AppIcon {
                            anchors.centerIn: parent
                            name: "add_a_photo"
                            size: Theme.iconSmall
                            color: Theme.onAccent
                        }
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
                        onTapped: page.pickPhoto()
                    }
                }
                Button {
                    visible: !page.picker.telegramMode
                    Layout.alignment: Qt.AlignHCenter
                    flat: true
                    enabled: !page.controller.creating
                    text: qsTrId("newGroupAddPhoto")
                    onClicked: page.pickPhoto()
                }
                TextField {
                    id: groupNameField
                    objectName: "new_group_name"
                    Layout.fillWidth: true
                    placeholderText: qsTrId("newGroupName")
                    readOnly: page.controller.creating
                    inputMethodHints: Qt.ImhNoPredictiveText
                    text: page.controller.groupName
                    onTextEdited: page.controller.groupName = text
                    onAccepted: page.controller.create()
                    background: FilledFieldBackground {
                        field: groupNameField
                    }
                }
                Label {
                    visible: page.controller.selected.length > 0
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    text: page.controller.countLine
                }
                MemberChips {
                    objectName: "new_group_details_chips"
                    visible: page.controller.selected.length > 0
                    Layout.fillWidth: true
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
    }

    FilledPillButton {
        id: actionButton
        objectName: "new_group_next"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.spacingLarge
        enabled: page.membersStep ? page.controller.canGoNext : !page.controller.creating
        text: page.membersStep ? page.controller.nextLabel
                               : page.controller.creating ? qsTrId("newGroupWorking")
                                                          : qsTrId("newGroupCreate")
        onClicked: page.membersStep ? page.controller.next() : page.controller.create()
    }
}
