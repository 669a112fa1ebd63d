pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import ZaviVari

// A group's settings: its name and photo, what members can do, and its admins.
Item {
    id: page
    objectName: "group_settings_page"

    required property ChatApp app
    required property string roomId
    property bool wide: true
    readonly property GroupSettingsController controller: app.createGroupSettingsPage(roomId, page)
    readonly property int photoSize: 80
    readonly property int avatarSize: 40

    signal backRequested()

    Component.onDestruction: {
        if (controller)
            controller.dispose()
    }

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) { page.app.showAppMessage(text) }
        function onMemberChoiceRequested(title: string, candidates: var) {
            chooser.ask(title, candidates)
        }
        function onCloseRequested() { page.backRequested() }
    }

    GroupMemberChooser {
        id: chooser
        app: page.app
        onChosen: userId => page.controller.answerMemberChoice(userId)
    }

    // "Use text": the text photo dialog over the page, gone when it closes.
    function openTextPhotoEditor() {
        const editor = controller.createTextPhotoEditor(page)
        const dialog = textPhotoDialog.createObject(page.Window.window ? page.Window.window.contentItem
                                                                       : page, { editor: editor })
        dialog.closed.connect(() => {
            dialog.destroy()
            editor.destroy()
        })
        dialog.open()
    }
    Component {
        id: textPhotoDialog
        TextAvatarEditor {}
    }

    FileDialog {
        id: photoDialog
        objectName: "group_photo_picker"
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTrId("groupPhotoTitle") + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
        onAccepted: page.controller.setPhotoFromFile(selectedFile)
    }

    Menu {
        id: photoMenu
        objectName: "group_photo_menu"
        title: qsTrId("groupPhotoTitle")
        MenuItem {
            objectName: "group_photo_gallery"
            text: qsTrId("groupPhotoOpenGallery")
            onTriggered: photoDialog.open()
        }
        MenuItem {
            objectName: "group_photo_text"
            text: qsTrId("profileUseText")
            onTriggered: page.openTextPhotoEditor()
        }
        MenuItem {
            objectName: "group_photo_remove"
            visible: page.controller.hasPhoto
            height: visible ? implicitHeight : 0
            text: qsTrId("groupPhotoRemove")
            palette.windowText: Theme.error
            onTriggered: page.controller.removePhoto()
        }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        wide: page.wide
        alwaysShowBack: true
        title: page.controller.permitted ? qsTrId("groupSettingsEdit") : ""
        onBackRequested: page.backRequested()
        actions: Button {
            objectName: "group_edit_done"
            visible: page.controller.permitted
            flat: true
            text: qsTrId("groupSettingsDone")
            enabled: !page.controller.canEditName || nameField.text.trim() !== ""
            onClicked: page.controller.saveName(nameField.text)
        }

        Label {
            objectName: "group_settings_no_permission"
            visible: !page.controller.permitted
            Layout.alignment: Qt.AlignHCenter
            text: qsTrId("noPermission")
            textFormat: Text.PlainText
            color: Theme.textSecondary
        }

        RowLayout {
            visible: page.controller.permitted
            Layout.fillWidth: true
            spacing: Theme.spacingLarge

            Avatar {
                objectName: "group_edit_photo"
                helper: page.app.avatar
                name: nameField.text !== "" ? nameField.text : qsTrId("groupDefaultName")
                uri: page.controller.avatarUrl
                size: page.photoSize
                TapHandler {
                    enabled: page.controller.canEditPhoto
                    onTapped: photoMenu.popup()
                }
            }
            TextField {
                id: nameField
                objectName: "group_edit_name"
                Layout.fillWidth: true
                placeholderText: qsTrId("groupNameLabel")
                readOnly: !page.controller.canEditName
                text: page.controller.name
                onAccepted: {
                    if (text.trim() !== "")
                        page.controller.saveName(text)
                }
            }
        }

        BusyIndicator {
            visible: page.controller.permitted && page.controller.canManage
                     && page.controller.loading
            running: visible
            Layout.alignment: Qt.AlignHCenter
        }

        RetryButton {
            objectName: "group_settings_retry"
            visible: page.controller.canManage && page.controller.loadFailed
            Layout.alignment: Qt.AlignHCenter
            onClicked: page.controller.reload()
        }

        Label {
            objectName: "group_settings_owner_note"
            visible: page.controller.canManage && !page.controller.loading
                     && !page.controller.canChangeLevels
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: qsTrId("groupOwnerMustOpenSettings")
            textFormat: Text.PlainText
            color: Theme.textSecondary
        }

        SettingsSection {
            objectName: "group_members_can"
            visible: page.controller.canManage && !page.controller.loading
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("membersCanTitle")

            Repeater {
                model: page.controller.switches
                delegate: SettingsTile {
                    id: switchRow
                    required property memberPermissionSwitch modelData
                    objectName: "group_switch_" + modelData.key
                    wide: page.wide
                    hasAction: false
                    title: modelData.label
                    trailingItem: AppSwitch {
                        objectName: switchRow.modelData.key
                        checked: switchRow.modelData.on
                        enabled: !page.controller.busy && page.controller.canChangeLevels
                        onToggled: page.controller.setPermission(switchRow.modelData.permission,
                                                                 checked)
                    }
                }
            }
        }

        SettingsSection {
            objectName: "group_admins"
            visible: page.controller.canManage && !page.controller.loading
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("groupAdminsTitle")

            Repeater {
                model: page.controller.admins
                delegate: SettingsTile {
                    id: adminRow
                    required property memberRowItem modelData
                    objectName: "group_admin_" + modelData.userId
                    wide: page.wide
                    hasAction: false
                    title: modelData.name
                    trailingText: modelData.roleLabel
                    leadingItem: Avatar {
                        helper: page.app.avatar
                        name: adminRow.modelData.name
                        uri: adminRow.modelData.avatarUrl
                        size: page.avatarSize
                    }
                }
            }
            SettingsTile {
                objectName: "group_add_admin"
                wide: page.wide
                iconName: "person_add"
                title: qsTrId("addAdminTitle")
                hasAction: page.controller.canAddAdmin
                onActivated: page.controller.addAdmin()
            }
        }
    }
}
