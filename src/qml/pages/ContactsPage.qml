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
    readonly property int wideAvatarSize: 44
    readonly property int requestAvatarSize: 32
    readonly property int rowHeight: 56
    // The wide layout, where the page is the side pane's: the window's width decides, not the
    // pane's.
    property bool wide: false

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

        // Narrow: the sheet header, with "More" (its one entry is "New group") and the add button.
        SheetHeader {
            objectName: "contacts_sheet_header"
            Layout.fillWidth: true
            visible: !page.wide
            edgeMargin: 0
            title: qsTrId("homeTabContacts")
            trailing: [
                ToolButton {
                    objectName: "contacts_more_button"
                    text: qsTrId("more")
                    onClicked: moreMenu.popup()
                    Menu {
                        id: moreMenu
                        MenuItem {
                            objectName: "contacts_more_new_group"
                            text: qsTrId("chatListNewGroup")
                            onTriggered: page.openNewGroup()
                        }
                    }
                },
                HeaderLabelButton {
                    // The add button's key is the shown layout's.
                    objectName: page.wide ? "" : "contacts_add_button"
                    iconName: "add"
                    text: qsTrId("addContactTitle")
                    onClicked: page.openAdd("")
                }
            ]
        }
        // Wide: the app bar, whose add button is the menu of a new contact, the own QR code
        // and a new group.
        RowLayout {
            objectName: "contacts_app_bar"
            Layout.fillWidth: true
            visible: page.wide
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                font.pixelSize: Theme.textLarge
                font.weight: Font.DemiBold
                color: Theme.textPrimary
                text: qsTrId("homeTabContacts")
            }
            Button {
                id: addButton
                objectName: page.wide ? "contacts_add_button" : ""
                highlighted: true
                text: qsTrId("addContactTitle")
                background: Rectangle {
                    implicitHeight: 36
                    radius: height / 2
                    color: addButton.down ? Theme.accentStrong : Theme.primary
                }
                contentItem: Row {
                    spacing: Theme.spacingXSmall
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "add"
                        size: Theme.iconSmall
                        color: Theme.onAccent
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        color: Theme.onAccent
                        text: addButton.text
                    }
                }
                onClicked: addMenu.popup()
                Menu {
                    id: addMenu
                    objectName: "contacts_add_menu"
                    MenuItem {
                        objectName: "contacts_new_contact"
                        text: qsTrId("contactsNewContact")
                        onTriggered: page.openAdd("")
                    }
                    MenuItem {
                        objectName: "contacts_menu_my_qr"
                        text: qsTrId("myQrCode")
                        onTriggered: myQr.open()
                    }
                    MenuItem {
                        objectName: "contacts_menu_new_group"
                        text: qsTrId("chatListNewGroup")
                        onTriggered: page.openNewGroup()
                    }
                }
            }
        }
        ChatSearchField {
            objectName: "contacts_search_field"
            Layout.fillWidth: true
            hint: qsTrId("contactsSearch")
            clearable: true
            text: page.controller ? page.controller.search : ""
            onTextEdited: page.controller.search = text
            onCleared: page.controller.search = ""
        }
        ListView {
            id: list
            objectName: "contacts_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 0
            // Pulled down past its top: the contacts load again.
            onDragEnded: if (atYBeginning && verticalOvershoot < 0) page.controller.refresh()
            // Row 0, made by the list in a slot of its own (ViewSlots).
            header: ViewSlots.slot
            onHeaderItemChanged: {
                const slot = headerItem as BoundLoader
                if (slot)
                    slot.sourceComponent = listTop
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
                        size: page.wide ? page.wideAvatarSize : page.avatarSize
                        // The avatar opens the profile; the rest of the row the chat.
                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            ToolTip.visible: containsMouse
                            ToolTip.text: qsTrId("memberActionProfile")
                            onClicked: page.app.router.go("/rooms/profile/"
                                                          + encodeURIComponent(contactRow.modelData.userId))
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingXSmall
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                color: Theme.textPrimary
                                text: contactRow.modelData.name
                            }
                            DeveloperBadge {
                                objectName: "contact_developer_badge"
                                roles: page.controller.developerRoles
                                userId: contactRow.modelData.userId
                            }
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
                    BusyIndicator {
                        objectName: "contact_opening"
                        implicitWidth: Theme.iconSmall
                        implicitHeight: Theme.iconSmall
                        padding: 0
                        visible: page.controller.openingUserId === contactRow.modelData.userId
                        running: visible
                    }
                    // No pointer position: the menu opens in the middle of the row.
                    ToolButton {
                        objectName: "contact_menu_button"
                        text: "⋮"
                        onClicked: contactMenu.popup(contactRow, contactRow.width / 2,
                                                     contactRow.height / 2)
                    }
                }
                onPressAndHold: contactMenu.popup()
                // Over the row, taking only the secondary button: the row itself, which opens
                // the chat, never sees that click; other presses go on to the row.
                MouseArea {
                    objectName: "contact_row_secondary"
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: (mouse) => contactMenu.popup(contactRow, mouse.x, mouse.y)
                }
                Menu {
                    id: contactMenu
                    objectName: "contact_menu"
                    MenuItem {
                        objectName: "contact_menu_edit"
                        height: Theme.menuItemHeight
                        text: qsTrId("editContactTitle")
                        onTriggered: editSheet.edit(contactRow.modelData.userId)
                    }
                    MenuItem {
                        objectName: "contact_menu_delete"
                        height: Theme.menuItemHeight
                        text: qsTrId("deleteContact")
                        palette.windowText: Theme.error
                        onTriggered: page.controller.deleteContact(contactRow.modelData.userId)
                    }
                }
            }
        }
    }

    // Row 0: the narrow layout's ways to add someone, the requests, the load's progress and
    // error, and what a search without contact rows offers.
    Component {
        id: listTop
        Column {
            width: list.width
            // Narrow: the two ways to add someone come first.
            ItemDelegate {
                objectName: "contacts_row_add"
                visible: !page.wide
                width: parent ? parent.width : 0
                text: qsTrId("addContactTitle")
                onClicked: page.openAdd("")
            }
            ItemDelegate {
                objectName: "contacts_my_qr_button"
                visible: !page.wide
                width: parent ? parent.width : 0
                text: qsTrId("myQrCode")
                onClicked: myQr.open()
            }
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
                        objectName: "contact_request_avatar_" + requestRow.modelData.userId
                        helper: page.app.avatar
                        name: requestRow.modelData.name
                        uri: requestRow.modelData.avatarUrl
                        size: page.requestAvatarSize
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
            // The first load, and a load the list's pull-down asked for.
            BusyIndicator {
                objectName: "contacts_loading"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.controller !== null
                         && (page.controller.loading || page.controller.refreshing)
                running: visible
            }
            Label {
                objectName: "contacts_error"
                textFormat: Text.PlainText
                width: parent ? parent.width : 0
                padding: Theme.spacingLarge
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: text !== ""
                color: Theme.error
                text: page.controller ? page.controller.error : ""
            }
            ItemDelegate {
                objectName: "contacts_find_username"
                width: parent ? parent.width : 0
                visible: page.controller !== null && page.controller.findUsername !== ""
                text: page.controller ? qsTrId("chatListFindUsername")
                                        .arg(page.controller.findUsername) : ""
                onClicked: page.openAdd(page.controller.findUsername)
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
            // An empty contact book offers both ways to add someone.
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Theme.spacingSmall
                visible: page.controller !== null && page.controller.emptyText !== ""
                         && page.controller.bookEmpty
                Button {
                    objectName: "contacts_empty_add"
                    highlighted: true
                    text: qsTrId("addContactTitle")
                    onClicked: page.openAdd("")
                }
                Button {
                    objectName: "contacts_empty_my_qr"
                    flat: true
                    text: qsTrId("myQrCode")
                    onClicked: myQr.open()
                }
            }
        }
    }

    function openNewGroup() {
        page.app.router.push("/rooms/newgroup")
    }

    function openAdd(username) {
        addSheet.initialUsername = username
        addSheet.controller = page.controller.createAddContact(username, addSheet)
        addSheet.open()
    }

    AddContactSheet {
        id: addSheet
        avatarHelper: page.app.avatar
        placement: page.app.contactSheetPlacement(windowWidth, windowHeight)
        onResultChosen: (result) => page.controller.finishAdd(result)
        onMyQrCodeRequested: myQr.open()
    }
    EditContactSheet {
        id: editSheet
        contacts: page.controller
        placement: page.app.sheetPlacement(windowWidth, windowHeight)
    }
    MyQrCodeSheet {
        id: myQr
        app: page.app
    }
}
