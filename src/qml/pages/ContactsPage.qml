pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The contacts tab: the contact requests with "Add back" and "Ignore", the contacts (a tap
// opens the chat, the menu edits or deletes), "Add contact" and "My QR code".
Item {
    id: page
    objectName: "contacts_page"

    required property ChatApp app
    readonly property ContactsPageController controller: app.createContactsPage(page)
    readonly property int avatarSize: 40
    readonly property int rowHeight: 56

    Connections {
        target: page.controller
        function onMessageShown(text: string, durationMs: int) { page.app.showAppMessage(text) }
        function onRoomOpened(roomId: string) { page.app.router.go("/rooms/" + roomId) }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacingMedium
        spacing: Theme.spacingSmall
        visible: page.controller !== null

        RowLayout {
            Layout.fillWidth: true
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                font.pixelSize: Theme.textLarge
                font.weight: Font.DemiBold
                color: Theme.textPrimary
                text: qsTrId("homeTabContacts")
            }
            Button {
                objectName: "contacts_my_qr_button"
                flat: true
                text: qsTrId("myQrCode")
                onClicked: myQr.open()
            }
            Button {
                objectName: "contacts_add_button"
                highlighted: true
                text: qsTrId("addContactTitle")
                onClicked: page.openAdd("")
            }
        }
        TextField {
            objectName: "contacts_search_field"
            Layout.fillWidth: true
            placeholderText: qsTrId("contactsSearch")
            onTextEdited: page.controller.search = text
        }
        ListView {
            objectName: "contacts_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 0
            header: Column {
                width: ListView.view ? ListView.view.width : 0
                Repeater {
                    model: page.controller ? page.controller.requests : []
                    delegate: RowLayout {
                        id: requestRow
                        required property contactRequestRow modelData
                        objectName: "contact_request_" + modelData.userId
                        width: parent ? parent.width : 0
                        height: page.rowHeight
                        spacing: Theme.spacingMedium
                        Avatar {
                            helper: page.app.avatar
                            name: requestRow.modelData.name
                            uri: requestRow.modelData.avatarUrl
                            size: page.avatarSize
                        }
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            color: Theme.textPrimary
                            text: qsTrId("contactRequestAddedYou").arg(requestRow.modelData.name)
                        }
                        Button {
                            objectName: "contact_request_ignore_" + requestRow.modelData.userId
                            flat: true
                            enabled: !requestRow.modelData.busy
                            text: qsTrId("contactRequestIgnore")
                            onClicked: page.controller.ignoreRequest(requestRow.modelData.userId)
                        }
                        Button {
                            objectName: "contact_request_add_" + requestRow.modelData.userId
                            highlighted: true
                            enabled: !requestRow.modelData.busy
                            text: qsTrId("contactRequestAddBack")
                            onClicked: page.controller.acceptRequest(requestRow.modelData.userId)
                        }
                    }
                }
                ItemDelegate {
                    objectName: "contacts_find_username"
                    width: parent ? parent.width : 0
                    visible: page.controller !== null && page.controller.findUsername !== ""
                    text: page.controller ? qsTrId("chatListFindUsername")
                                            .arg(page.controller.findUsername) : ""
                    onClicked: {
                        addSheet.initialUsername = page.controller.findUsername
                        addSheet.open()
                    }
                }
                Label {
                    objectName: "contacts_empty"
                    textFormat: Text.PlainText
                    width: parent ? parent.width : 0
                    padding: Theme.spacingLarge
                    horizontalAlignment: Text.AlignHCenter
                    visible: page.controller !== null && page.controller.emptyText !== ""
                    color: Theme.textSecondary
                    text: page.controller ? page.controller.emptyText : ""
                }
            }
            model: page.controller ? page.controller.rows : []
            delegate: ItemDelegate {
                id: contactRow
                required property contactRow modelData
                objectName: modelData.userId
                width: ListView.view.width
                height: page.rowHeight
                onClicked: page.controller.openDirectChat(modelData.userId)
                contentItem: RowLayout {
                    spacing: Theme.spacingMedium
                    Avatar {
                        objectName: "contact_avatar_" + contactRow.modelData.userId
                        helper: page.app.avatar
                        presenceUserId: contactRow.modelData.userId
                        name: contactRow.modelData.name
                        uri: contactRow.modelData.avatarUrl
                        size: page.avatarSize
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            color: Theme.textPrimary
                            text: contactRow.modelData.name
                        }
                        Label {
                            objectName: "contact_presence"
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            font.pixelSize: Theme.textCaption
                            color: contactRow.modelData.online ? Theme.accent : Theme.textSecondary
                            text: contactRow.modelData.presence
                        }
                    }
                    ToolButton {
                        objectName: "contact_menu_button"
                        text: "⋮"
                        onClicked: contactMenu.popup()
                    }
                }
                Menu {
                    id: contactMenu
                    MenuItem {
                        objectName: "contact_menu_edit"
                        text: qsTrId("editContactTitle")
                        onTriggered: editSheet.edit(contactRow.modelData.userId)
                    }
                    MenuItem {
                        objectName: "contact_menu_delete"
                        text: qsTrId("deleteContact")
                        palette.windowText: Theme.error
                        onTriggered: page.controller.deleteContact(contactRow.modelData.userId)
                    }
                }
            }
        }
    }

    function openAdd(username) {
        addSheet.initialUsername = username
        addSheet.controller = page.controller.createAddContact(username, addSheet)
        addSheet.open()
    }

    AddContactSheet {
        id: addSheet
        parent: Overlay.overlay
        avatarHelper: page.app.avatar
        onContactChosen: (userId, added) => page.controller.finishAdd(userId, added)
        onMyQrCodeRequested: myQr.open()
    }
    EditContactSheet {
        id: editSheet
        parent: Overlay.overlay
        contacts: page.controller
    }
    MyQrCodeSheet {
        id: myQr
        parent: Overlay.overlay
        app: page.app
    }
}
