pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The Edit contact sheet: first and last name and a private note of a contact; a dialog in the
// wide layout, a bottom sheet otherwise (the opener gives the placement). Opened by the contacts
// page (edit) or with an editor made elsewhere (editWith), as a person's profile does.
AppSheet {
    id: sheet
    objectName: "edit_contact_sheet"

    property ContactsPageController contacts: null
    property string userId: ""
    property EditContactController controller: null
    readonly property bool saving: controller !== null && controller.saving
    readonly property int noteLines: 3

    dismissible: !saving
    contentHeightWanted: body.implicitHeight + 2 * Theme.dialogPadding

    function edit(contactId) {
        userId = contactId
        controller = contacts.createEditContact(contactId, sheet)
        open()
    }

    function editWith(contactId, editor) {
        if (!editor)
            return
        userId = contactId
        controller = editor
        open()
    }

    onClosed: controller = null

    Connections {
        target: sheet.controller
        function onSaved(savedUserId: string) { sheet.close() }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: Theme.dialogPadding
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: body
            width: parent.width
            spacing: Theme.spacingMedium

            SheetHeader {
                Layout.fillWidth: true
                edgeMargin: 0
                title: qsTrId("editContactTitle")
                trailing: [
                    HeaderLabelButton {
                        objectName: "edit_contact_cancel"
                        iconName: "close"
                        text: qsTrId("cancel")
                        enabled: !sheet.saving
                        onClicked: sheet.close()
                    }
                ]
            }

            TextField {
                objectName: "contact_first_name_field"
                Layout.fillWidth: true
                enabled: sheet.controller !== null && !sheet.controller.saving
                placeholderText: qsTrId("contactFirstName")
                text: sheet.controller ? sheet.controller.firstName : ""
                onTextEdited: sheet.controller.firstName = text
            }
            TextField {
                objectName: "contact_last_name_field"
                Layout.fillWidth: true
                enabled: sheet.controller !== null && !sheet.controller.saving
                placeholderText: qsTrId("contactLastName")
                text: sheet.controller ? sheet.controller.lastName : ""
                onTextEdited: sheet.controller.lastName = text
            }
            TextField {
                objectName: "contact_username_field"
                Layout.fillWidth: true
                readOnly: true
                placeholderText: qsTrId("profileUsername")
                text: sheet.controller ? sheet.controller.username : ""
            }
            TextArea {
                objectName: "contact_note_field"
                Layout.fillWidth: true
                Layout.maximumHeight: Theme.textLineHeight(font.pixelSize) * sheet.noteLines
                                      + topPadding + bottomPadding
                enabled: sheet.controller !== null && !sheet.controller.saving
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                placeholderText: qsTrId("contactNoteHint")
                text: sheet.controller ? sheet.controller.note : ""
                onTextChanged: if (sheet.controller && text !== sheet.controller.note) sheet.controller.note = text
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                visible: sheet.controller !== null && sheet.controller.errorText !== ""
                color: Theme.error
                text: sheet.controller ? sheet.controller.errorText : ""
            }
            Button {
                objectName: "contact_create_button"
                highlighted: true
                Layout.fillWidth: true
                enabled: sheet.controller !== null && !sheet.controller.saving
                // While saving, a small progress indicator in place of the label.
                text: sheet.controller && sheet.controller.saving ? "" : qsTrId("contactDone")
                onClicked: sheet.controller.done()

                BusyIndicator {
                    objectName: "contact_saving"
                    anchors.centerIn: parent
                    height: parent.height - Theme.spacingSmall
                    width: height
                    visible: sheet.controller !== null && sheet.controller.saving
                    running: visible
                }
            }
        }
    }
}
