import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import ZaviVari

// The Edit profile page: the name and photo others see, the status under the name, the ID
// and the phone number, and Logout.
Item {
    id: page
    objectName: "edit_profile_page"

    required property ChatApp app
    property bool wide: true
    readonly property EditProfileController controller: app.createEditProfilePage(page)
    readonly property int avatarSize: 80
    readonly property int badgeSize: 24
    // The settings' one Logout flow (its question and loading dialog), made when first used.
    property SettingsHomeController logoutFlow: null

    signal backRequested()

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

    FileDialog {
        id: photoPicker
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTrId("profileImageFiles") + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"]
        onAccepted: page.controller.setPhotoFromFile(selectedFile)
    }

    Component {
        id: textPhotoDialog
        TextAvatarEditor {}
    }

    function logout() {
        if (!logoutFlow)
            logoutFlow = app.createSettingsHomePage(page)
        logoutFlow.logout()
    }

    Component.onDestruction: {
        if (controller)
            controller.dispose()
        if (logoutFlow)
            logoutFlow.dispose()
    }

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) { page.app.showAppMessage(text) }
    }

    SettingsPageScaffold {
        anchors.fill: parent
        wide: page.wide
        alwaysShowBack: true
        title: qsTrId("profileTitle")
        onBackRequested: page.backRequested()

        RowLayout {
            Layout.fillWidth: true
            Layout.rightMargin: Theme.spacingLarge
            Item { Layout.fillWidth: true }
            BusyIndicator {
                visible: page.controller.saving
                running: visible
                Layout.preferredWidth: Theme.iconStandard
                Layout.preferredHeight: Theme.iconStandard
            }
            Button {
                objectName: "profile_done_button"
                visible: !page.controller.saving
                enabled: page.controller.canSave
                text: qsTrId("profileDone")
                onClicked: page.controller.save()
            }
        }

        SettingsSection {
            objectName: "profile_name_section"
            Layout.fillWidth: true
            wide: page.wide
            footer: qsTrId("profileNameFooter")
            RowLayout {
                width: parent ? parent.width : 0
                spacing: Theme.spacingLarge
                Item {
                    objectName: "profile_avatar"
                    Layout.margins: Theme.spacingLarge
                    Layout.preferredWidth: page.avatarSize
                    Layout.preferredHeight: page.avatarSize
                    ToolTip.visible: photoHover.hovered
                    ToolTip.text: qsTrId("profileSetNewPhoto")
                    Accessible.name: qsTrId("profileSetNewPhoto")
                    Avatar {
                        helper: page.app.avatar
                        name: page.controller.displayName
                        uri: page.controller.avatarUrl
                        size: page.avatarSize
                    }
                    Rectangle {
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        width: page.badgeSize
                        height: page.badgeSize
                        radius: width / 2
                        color: Theme.accent
                        AppIcon {
                            anchors.centerIn: parent
                            name: "photo_camera"
                            size: Theme.iconSmall
                            color: Theme.onAccent
                        }
                    }
                    HoverHandler {
                        id: photoHover
                        cursorShape: Qt.PointingHandCursor
                    }
                    TapHandler {
                        onTapped: photoMenu.popup()
                    }
                    Menu {
                        id: photoMenu
                        MenuItem {
                            objectName: "profile_photo_file"
                            text: qsTrId("profileOpenGallery")
                            onTriggered: photoPicker.open()
                        }
                        MenuItem {
                            objectName: "profile_photo_text"
                            text: qsTrId("profileUseText")
                            onTriggered: page.openTextPhotoEditor()
                        }
                        MenuItem {
                            objectName: "profile_photo_remove"
                            enabled: page.controller.hasAvatar
                            text: qsTrId("profileRemovePhoto")
                            onTriggered: page.controller.removePhoto()
                        }
                    }
                }
                TextField {
                    objectName: "profile_name_field"
                    Layout.fillWidth: true
                    Layout.rightMargin: Theme.spacingLarge
                    enabled: page.controller.loaded && !page.controller.saving
                    placeholderText: qsTrId("profileNameHint")
                    text: page.controller.nameText
                    onTextEdited: page.controller.nameText = text
                    onAccepted: page.controller.save()
                }
            }
        }

        SettingsSection {
            objectName: "profile_status_section"
            Layout.fillWidth: true
            wide: page.wide
            title: qsTrId("profileStatusTitle")
            footer: qsTrId("profileStatusFooter")
            Item {
                width: parent ? parent.width : 0
                height: statusField.implicitHeight + 2 * Theme.spacingSmall
                TextField {
                    id: statusField
                    objectName: "profile_status_field"
                    anchors.fill: parent
                    anchors.margins: Theme.spacingSmall
                    anchors.leftMargin: Theme.spacingLarge
                    anchors.rightMargin: Theme.spacingLarge
                    enabled: page.controller.loaded && !page.controller.saving
                    maximumLength: 255
                    placeholderText: qsTrId("profileStatusHint")
                    text: page.controller.statusText
                    onTextEdited: page.controller.statusText = text
                    onAccepted: page.controller.save()
                }
            }
        }

        SettingsSection {
            objectName: "profile_contact_section"
            Layout.fillWidth: true
            wide: page.wide
            footer: qsTrId("profilePhoneFooter")
            SettingsTile {
                objectName: "profile_id_row"
                wide: page.wide
                iconName: "badge"
                title: qsTrId("profileId")
                trailingText: page.controller.localpart
                onActivated: page.controller.copyId()
            }
            SettingsTile {
                objectName: "profile_phone_row"
                wide: page.wide
                hasAction: false
                iconName: "phone"
                title: qsTrId("profilePhone")
                trailingText: page.controller.phone
            }
        }

        SettingsSection {
            Layout.fillWidth: true
            wide: page.wide
            SettingsTile {
                objectName: "profile_logout"
                wide: page.wide
                destructive: true
                iconName: "logout"
                title: qsTrId("settingsLogout")
                onActivated: page.logout()
            }
        }
    }
}
