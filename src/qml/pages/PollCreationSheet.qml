pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// "Start poll": a question, two to ten answers, whether the answers show before the end and
// whether several may be chosen. open() shows it for the controller it was given.
AppSheet {
    id: sheet
    objectName: "poll_creation_sheet"

    property PollCreationController creation

    contentHeightWanted: body.implicitHeight + 2 * Theme.dialogPadding

    onClosed: if (creation) creation.close()

    property string errorText: ""

    Connections {
        target: sheet.creation
        function onFinished() { sheet.close() }
        function onErrorReported(message: string) {
            sheet.errorText = message
            errorTimer.restart()
        }
    }
    Timer {
        id: errorTimer
        interval: sheet.errorShownMs
        onTriggered: sheet.errorText = ""
    }
    readonly property int errorShownMs: 4000

    Flickable {
        anchors.fill: parent
        anchors.margins: Theme.dialogPadding
        contentHeight: body.implicitHeight
        clip: true

        Column {
            id: body
            width: parent.width
            spacing: Theme.spacingSmall

            SheetHeader {
                width: parent.width
                edgeMargin: 0
                title: qsTrId("pollStart")
                trailing: [
                    HeaderIconButton {
                        objectName: "poll_close"
                        iconName: "close"
                        iconSize: Theme.iconMedium
                        tip: qsTrId("close")
                        onClicked: sheet.close()
                    }
                ]
            }

            TextArea {
                objectName: "poll_question"
                width: parent.width
                placeholderText: qsTrId("pollQuestion")
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: sheet.creation ? sheet.creation.question : ""
                onTextChanged: if (sheet.creation && text !== sheet.creation.question)
                                   sheet.creation.setQuestion(text)
            }

            Rectangle { width: parent.width; height: 1; color: Theme.divider }

            // One field per answer, made again only when answers come or go: a field made
            // again for every letter typed would lose the keyboard after the first one.
            Repeater {
                model: sheet.creation ? sheet.creation.answers.length : 0
                delegate: Row {
                    id: answerRow
                    required property int index
                    readonly property string modelData: sheet.creation
                                                        ? sheet.creation.answers[index] ?? ""
                                                        : ""
                    width: body.width
                    spacing: Theme.spacingSmall
                    TextField {
                        objectName: "poll_answer_" + answerRow.index
                        width: parent.width - (remove.visible ? remove.width + Theme.spacingSmall : 0)
                        placeholderText: qsTrId("pollAnswerOption")
                        maximumLength: sheet.creation ? sheet.creation.maxAnswerLength : 64
                        text: answerRow.modelData
                        onTextChanged: if (sheet.creation && text !== answerRow.modelData)
                                           sheet.creation.setAnswer(answerRow.index, text)
                    }
                    ToolButton {
                        id: remove
                        objectName: "poll_remove_answer_" + answerRow.index
                        visible: sheet.creation ? sheet.creation.canRemoveAnswers : false
                        contentItem: AppIcon { name: "cancel"; size: Theme.iconMedium }
                        onClicked: sheet.creation.removeAnswer(answerRow.index)
                    }
                }
            }

            Button {
                objectName: "poll_add_answer"
                flat: true
                enabled: sheet.creation ? sheet.creation.canAddAnswer : false
                text: qsTrId("pollAddAnswerOption")
                onClicked: sheet.creation.addAnswer()
            }

            Rectangle { width: parent.width; height: 1; color: Theme.divider }

            AppSwitch {
                objectName: "poll_answers_visible"
                text: qsTrId("pollAnswersVisible")
                checked: sheet.creation ? sheet.creation.answersVisible : true
                onToggled: sheet.creation.answersVisible = checked
            }
            AppSwitch {
                objectName: "poll_allow_multiple"
                text: qsTrId("pollAllowMultipleAnswers")
                checked: sheet.creation ? sheet.creation.allowMultiple : false
                onToggled: sheet.creation.allowMultiple = checked
            }
            Text {
                objectName: "poll_error"
                visible: sheet.errorText !== ""
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: Theme.textSmall
                color: Theme.error
                text: sheet.errorText
            }
            Button {
                objectName: "poll_start"
                width: parent.width
                enabled: sheet.creation ? sheet.creation.canSubmit && !sheet.creation.busy : false
                text: qsTrId("pollStart")
                onClicked: sheet.creation.submit()
            }
        }
    }
}
