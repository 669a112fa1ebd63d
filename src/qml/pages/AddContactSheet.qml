pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The Add contact sheet: a colleague found by username or pasted link, then added (or, for a
// contact, messaged). It closes with the colleague (added) or with nothing. Its opener gives it
// a fresh controller before each opening, and its placement (contactSheetPlacement): a dialog in
// the wide layout, a bottom sheet as tall as the window otherwise.
AppSheet {
    id: sheet
    objectName: "add_contact_sheet"

    required property AvatarHelper avatarHelper
    property string initialUsername: ""
    property bool offersMyQrCode: true
    property AddContactController controller: null
    readonly property bool adding: controller !== null && controller.adding
    readonly property int dialogWidth: 420
    readonly property int foundAvatarSize: 48
    readonly property int resultAreaAnimationMs: 240

    insetAnimationMs: 100

    signal contactChosen(string userId, bool added)
    signal resultChosen(addContactResult result)
    signal myQrCodeRequested()

    width: dialog ? Math.min(dialogWidth, placement.width, windowWidth)
                  : Math.min(placement.width, windowWidth)
    dismissible: !adding
    // A bottom sheet is as tall as its placement lets it be (the window); a dialog as its content.
    contentHeightWanted: dialog ? body.implicitHeight + 2 * Theme.dialogPadding : placement.height

    onAboutToShow: {
        field.text = initialUsername
        if (initialUsername === "")
            field.forceActiveFocus()
    }
    onClosed: {
        if (controller)
            controller.cancel()
        controller = null
    }

    Connections {
        target: sheet.controller
        function onFinished(result: addContactResult) {
            sheet.controller = null
            sheet.close()
            sheet.contactChosen(result.userId, result.added)
            sheet.resultChosen(result)
        }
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
                title: qsTrId("addContactTitle")
                trailing: [
                    HeaderLabelButton {
                        objectName: "add_contact_cancel"
                        iconName: "close"
                        text: qsTrId("cancel")
                        enabled: !sheet.adding
                        onClicked: sheet.close()
                    }
                ]
            }
            TextField {
                id: field
                objectName: "add_contact_username_field"
                Layout.fillWidth: true
                enabled: !(sheet.controller && sheet.controller.adding)
                placeholderText: qsTrId("profileUsername")
                leftPadding: atSign.width + Theme.spacingMedium
                onTextEdited: if (sheet.controller) sheet.controller.username = text
                onAccepted: if (sheet.controller) sheet.controller.search()

                Label {
                    id: atSign
                    textFormat: Text.PlainText
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacingSmall
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.textSecondary
                    text: "@"
                }
                BusyIndicator {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    height: parent.height - Theme.spacingSmall
                    width: height
                    visible: sheet.controller !== null && sheet.controller.lookingUp
                    running: visible
                }
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: Theme.textSmall
                color: Theme.textSecondary
                text: qsTrId("addContactHelp")
            }
            // The error or the found colleague; the area grows and shrinks with what it shows.
            Item {
                objectName: "add_contact_result_area"
                Layout.fillWidth: true
                Layout.preferredHeight: resultColumn.implicitHeight
                implicitWidth: resultColumn.implicitWidth
                clip: true

                Behavior on Layout.preferredHeight {
                    NumberAnimation {
                        duration: sheet.resultAreaAnimationMs
                        easing.type: Easing.InOutQuad
                    }
                }

                ColumnLayout {
                    id: resultColumn
                    width: parent.width
                    spacing: Theme.spacingMedium

                    Label {
                        objectName: "add_contact_error"
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        visible: sheet.controller !== null && sheet.controller.errorText !== ""
                        color: Theme.error
                        text: sheet.controller ? sheet.controller.errorText : ""
                    }
                    RowLayout {
                        objectName: "add_contact_found"
                        Layout.fillWidth: true
                        visible: sheet.controller !== null && sheet.controller.hasResult
                        spacing: Theme.spacingMedium

                        Avatar {
                            helper: sheet.avatarHelper
                            name: sheet.controller ? sheet.controller.resultName : ""
                            uri: sheet.controller ? sheet.controller.resultAvatarUrl : ""
                            size: sheet.foundAvatarSize
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingTiny
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                color: Theme.textPrimary
                                font.weight: Font.DemiBold
                                text: sheet.controller ? sheet.controller.resultName : ""
                            }
                            Label {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                color: Theme.textSecondary
                                font.pixelSize: Theme.textSmall
                                text: sheet.controller
                                      ? "@" + sheet.controller.resultUsername
                                        + (sheet.controller.resultIsContact
                                           ? " · " + qsTrId("alreadyInContacts") : "")
                                      : ""
                            }
                        }
                        Button {
                            id: foundAction
                            readonly property bool isContact: sheet.controller !== null
                                                              && sheet.controller.resultIsContact
                            objectName: isContact ? "add_contact_message_button"
                                                  : "add_contact_add_button"
                            highlighted: !isContact
                            enabled: sheet.controller !== null && !sheet.controller.adding
                            text: isContact ? qsTrId("contactMessage") : qsTrId("addToContacts")
                            onClicked: {
                                if (isContact)
                                    sheet.controller.message()
                                else
                                    sheet.controller.add()
                            }
                            // Adding: a small progress indicator in place of the add icon.
                            contentItem: Row {
                                spacing: Theme.spacingXSmall
                                AppIcon {
                                    objectName: "add_contact_add_icon"
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: !foundAction.isContact && !sheet.adding
                                    name: "person_add"
                                    size: Theme.iconSmall
                                    color: foundAction.palette.highlightedText
                                }
                                BusyIndicator {
                                    objectName: "add_contact_adding"
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: !foundAction.isContact && sheet.adding
                                    running: visible
                                    implicitWidth: Theme.iconSmall
                                    implicitHeight: Theme.iconSmall
                                    padding: 0
                                }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.PlainText
                                    color: foundAction.isContact ? foundAction.palette.buttonText
                                                                 : foundAction.palette.highlightedText
                                    text: foundAction.text
                                }
                            }
                        }
                    }
                }
            }
            ActionRowButton {
                objectName: "add_contact_my_qr"
                visible: sheet.offersMyQrCode
                Layout.fillWidth: true
                enabled: !(sheet.controller && sheet.controller.adding)
                text: qsTrId("myQrCode")
                onClicked: sheet.myQrCodeRequested()
            }
        }
    }

    component ActionRowButton: Button {
        flat: true
        icon.name: "qr_code"
    }
}
