pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The editor of a tag folder: its name and the chats in it, saved together.
AppSheet {
    id: sheet
    objectName: "chat_folder_editor"

    required property AvatarHelper avatarHelper
    property ChatFolderEditor editor: null
    readonly property int rowAvatar: 36

    // Opens the editor that the chat list made for the folder.
    function edit(made) {
        editor = made
        open()
        nameField.forceActiveFocus()
    }

    focus: true
    contentHeightWanted: content.implicitHeight + 2 * Theme.dialogPadding
    onClosed: editor = null

    Connections {
        target: sheet.editor
        function onFinished(newTag: string) { sheet.close() }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: Theme.dialogPadding
        spacing: Theme.spacingMedium

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                font.pixelSize: Theme.textHeadline
                font.weight: Font.DemiBold
                text: qsTrId("chatFolderEditTitle")
            }
            HeaderIconButton {
                iconName: "close"
                tip: qsTrId("chatFolderClose")
                onClicked: sheet.close()
            }
        }
        TextField {
            id: nameField
            objectName: "chat_folder_name"
            Layout.fillWidth: true
            placeholderText: qsTrId("chatFolderNameLabel")
            leftPadding: folderIcon.width + 2 * Theme.spacingSmall
            text: sheet.editor ? sheet.editor.name : ""
            readOnly: sheet.editor !== null && sheet.editor.saving
            onTextEdited: if (sheet.editor) sheet.editor.name = text
            onAccepted: if (sheet.editor) sheet.editor.save()

            AppIcon {
                id: folderIcon
                objectName: "chat_folder_name_icon"
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingSmall
                anchors.verticalCenter: parent.verticalCenter
                name: "folder"
                size: Theme.iconMedium
                color: Theme.textSecondary
            }
        }
        Label {
            objectName: "chat_folder_name_error"
            Layout.fillWidth: true
            visible: sheet.editor !== null && sheet.editor.nameError !== ""
            textFormat: Text.PlainText
            color: Theme.error
            text: sheet.editor ? sheet.editor.nameError : ""
        }
        Label {
            textFormat: Text.PlainText
            font.weight: Font.DemiBold
            text: qsTrId("chatFolderChatsHeading")
        }
        TextField {
            objectName: "chat_folder_query"
            Layout.fillWidth: true
            placeholderText: qsTrId("chatFolderSearch")
            leftPadding: searchIcon.width + 2 * Theme.spacingSmall
            text: sheet.editor ? sheet.editor.query : ""
            onTextEdited: if (sheet.editor) sheet.editor.query = text

            AppIcon {
                id: searchIcon
                objectName: "chat_folder_query_icon"
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingSmall
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: Theme.iconMedium
                color: Theme.textSecondary
            }
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            clip: true
            model: sheet.editor ? sheet.editor.rows : []
            delegate: CheckDelegate {
                id: roomRow
                required property var modelData
                objectName: "chat_folder_room_" + modelData.roomId
                width: ListView.view.width
                checked: modelData.selected
                // The rows outlive the editor for a moment when the sheet closes.
                enabled: sheet.editor !== null && !sheet.editor.saving
                onToggled: if (sheet.editor) sheet.editor.toggle(modelData.roomId)
                contentItem: RowLayout {
                    spacing: Theme.spacingSmall
                    Avatar {
                        helper: sheet.avatarHelper
                        name: roomRow.modelData.name
                        uri: roomRow.modelData.avatarUrl
                        size: sheet.rowAvatar
                    }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: roomRow.modelData.name
                    }
                }
            }
            Label {
                anchors.centerIn: parent
                visible: sheet.editor !== null && sheet.editor.nothingFound
                textFormat: Text.PlainText
                color: Theme.textSecondary
                text: qsTrId("chatListNothingFound")
            }
        }
        Button {
            objectName: "chat_folder_save"
            Layout.fillWidth: true
            highlighted: true
            enabled: sheet.editor !== null && !sheet.editor.saving
            text: qsTrId("chatFolderSave")
            onClicked: sheet.editor.save()
        }
    }
}
