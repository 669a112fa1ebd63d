pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The "Share" page: the chats the messages may go to, a search over their names and, once one
// is chosen, the "Forward" button, which asks first. The chooser sends; the page opens the chat.
AppSheet {
    id: sheet
    objectName: "forward_chooser"

    property ForwardChooser chooser: null
    property AvatarHelper avatarHelper: null

    signal chatOpened(string roomId)

    contentHeightWanted: placement.height
    onClosed: {
        if (chooser)
            chooser.close()
        chooser = null
    }

    Connections {
        target: sheet.chooser
        function onForwarded(roomId: string) {
            sheet.close()
            sheet.chatOpened(roomId)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SheetHeader {
            Layout.fillWidth: true
            title: qsTrId("forwardShareTitle")
            trailing: HeaderIconButton {
                objectName: "forward_chooser_close"
                iconName: "close"
                tip: qsTrId("close")
                onClicked: sheet.close()
            }
        }
        TextField {
            id: search
            objectName: "forward_chooser_search"
            Layout.fillWidth: true
            Layout.margins: Theme.spacingMedium
            placeholderText: qsTrId("search")
            onTextChanged: if (sheet.chooser) sheet.chooser.searchText = text
        }
        ListView {
            id: list
            objectName: "forward_chooser_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sheet.chooser ? sheet.chooser.rows : []
            delegate: ItemDelegate {
                id: row
                required property var modelData
                objectName: "forward_row_" + modelData.roomId
                width: list.width
                visible: modelData.shown
                height: visible ? implicitHeight : 0
                opacity: modelData.dimmed ? 0.5 : 1
                highlighted: modelData.selected
                onClicked: sheet.chooser.select(modelData.roomId)
                contentItem: RowLayout {
                    spacing: Theme.spacingMedium
                    Avatar {
                        visible: sheet.avatarHelper !== null
                        helper: sheet.avatarHelper
                        size: Theme.avatarSmall
                        name: row.modelData.name
                        uri: row.modelData.avatarUrl ?? ""
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            objectName: "forward_row_name"
                            Layout.fillWidth: true
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: row.highlighted ? Theme.onAccent : Theme.textPrimary
                            font.pixelSize: Theme.textBody
                        }
                        Text {
                            objectName: "forward_row_detail"
                            Layout.fillWidth: true
                            text: row.modelData.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: row.highlighted ? Theme.onAccent : Theme.textSecondary
                            font.pixelSize: Theme.textSmall
                        }
                    }
                }
            }
        }
        Button {
            objectName: "forward_chooser_forward"
            Layout.fillWidth: true
            Layout.margins: Theme.spacingMedium
            visible: sheet.chooser !== null && sheet.chooser.selectedRoomId !== ""
            enabled: sheet.chooser !== null && !sheet.chooser.busy
            highlighted: true
            text: qsTrId("messageActionForward")
            onClicked: question.ask()
        }
    }

    ChatConfirmDialog {
        id: question
        placement: sheet.placement
        title: sheet.chooser ? sheet.chooser.question : ""
        okLabel: qsTrId("messageActionForward")
        cancelLabel: qsTrId("cancel")
        onConfirmed: if (sheet.chooser) sheet.chooser.forward()
    }
}
