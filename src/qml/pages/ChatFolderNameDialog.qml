import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// Asks for the name of a new folder for a chat; the page refuses an empty one through error.
AppSheet {
    id: dialog
    objectName: "chat_folder_name_dialog"

    property string error: ""

    signal nameEntered(string name)

    function ask() {
        error = ""
        field.text = ""
        open()
        field.forceActiveFocus()
    }

    focus: true
    contentHeightWanted: content.implicitHeight + 2 * Theme.dialogPadding

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: Theme.dialogPadding
        spacing: Theme.spacingMedium

        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            font.pixelSize: Theme.textHeadline
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            text: qsTrId("chatMenuAddToFolder")
        }
        TextField {
            id: field
            objectName: "chat_folder_name_field"
            Layout.fillWidth: true
            placeholderText: qsTrId("chatMenuFolderName")
            onAccepted: dialog.nameEntered(text)
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            visible: dialog.error !== ""
            color: Theme.error
            text: dialog.error
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: Theme.spacingSmall
            Button {
                flat: true
                text: qsTrId("cancel")
                onClicked: dialog.close()
            }
            Button {
                objectName: "chat_folder_name_ok"
                highlighted: true
                text: qsTrId("ok")
                onClicked: dialog.nameEntered(field.text)
            }
        }
    }
}
