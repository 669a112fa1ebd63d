pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// A question of the chat page with a column of choices and Cancel: the mute lengths, whether
// to ring everyone. It answers once: chosen(index), or dismissed() when it closes otherwise.
AppSheet {
    id: sheet
    objectName: "chat_choice_sheet"

    property string title: ""
    // The choices' texts, in order.
    property var choices: []
    property string cancelLabel: ""
    property bool answered: false

    signal chosen(int index)
    signal dismissed()

    function ask() {
        answered = false
        open()
    }

    onClosed: if (!answered) dismissed()

    contentHeightWanted: content.implicitHeight + 2 * Theme.dialogPadding

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: Theme.dialogPadding
        spacing: Theme.spacingSmall

        Label {
            objectName: "chat_choice_title"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.textHeadline
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            text: sheet.title
        }
        Repeater {
            model: sheet.choices
            delegate: ItemDelegate {
                id: choice
                required property int index
                required property string modelData
                objectName: "chat_choice_" + index
                Layout.fillWidth: true
                contentItem: Label {
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    text: choice.modelData
                }
                onClicked: {
                    sheet.answered = true
                    sheet.close()
                    sheet.chosen(choice.index)
                }
            }
        }
        Button {
            objectName: "chat_choice_cancel"
            Layout.alignment: Qt.AlignRight
            flat: true
            text: sheet.cancelLabel
            onClicked: sheet.close()
        }
    }
}
