import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// A question of the chat page with Cancel and one confirming button, and optionally one
// ticked-by-default choice (as "delete for everyone"). A dialog in the wide layout, a bottom
// sheet otherwise; Escape cancels, Enter confirms.
AppSheet {
    id: dialog
    objectName: "chat_confirm_dialog"

    property string title: ""
    property string message: ""
    property string okLabel: ""
    property string cancelLabel: ""
    // Shown in the error colour (deleting).
    property bool destructive: false
    // The confirming button's key.
    property string okObjectName: "ok_cancel_alert_dialog_ok_button"
    // "" for no choice.
    property string choiceLabel: ""
    property alias choiceChecked: choice.checked

    signal confirmed(bool choiceChecked)

    function ask() {
        choice.checked = true
        open()
    }

    function confirm() {
        const checked = choiceLabel !== "" && choice.checked
        close()
        confirmed(checked)
    }

    focus: true
    contentHeightWanted: content.implicitHeight + 2 * Theme.dialogPadding

    // The sheet's content (its children go into the popup's contentItem).
    FocusScope {
        anchors.fill: parent
        focus: true
        Keys.onReturnPressed: dialog.confirm()
        Keys.onEnterPressed: dialog.confirm()

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: Theme.dialogPadding
            spacing: Theme.spacingMedium

            Label {
                objectName: "chat_confirm_title"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                font.pixelSize: Theme.textHeadline
                font.weight: Font.DemiBold
                color: Theme.textPrimary
                text: dialog.title
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: text !== ""
                wrapMode: Text.Wrap
                color: Theme.textSecondary
                text: dialog.message
            }
            CheckBox {
                id: choice
                objectName: "delete_for_everyone_checkbox"
                Layout.fillWidth: true
                visible: dialog.choiceLabel !== ""
                checked: true
                text: dialog.choiceLabel
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: Theme.spacingSmall
                Button {
                    objectName: "ok_cancel_alert_dialog_cancel_button"
                    flat: true
                    text: dialog.cancelLabel
                    onClicked: dialog.close()
                }
                Button {
                    objectName: dialog.okObjectName
                    highlighted: true
                    text: dialog.okLabel
                    palette.button: dialog.destructive ? Theme.error : Theme.accent
                    palette.buttonText: Theme.onAccent
                    onClicked: dialog.confirm()
                }
            }
        }
    }
}
