pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import ZaviVari

// "Report a case": a description, normal or critical, and files; "Send" goes to "Retry" when
// something did not go out. While sending the sheet stays open.
AppSheet {
    id: sheet
    objectName: "report_case_sheet"

    property ReportCaseForm form

    dismissible: !(form && form.sending)
    contentHeightWanted: body.implicitHeight + 2 * Theme.dialogPadding

    Connections {
        target: sheet.form
        function onFinished() { sheet.close() }
    }

    FileDialog {
        id: picker
        fileMode: FileDialog.OpenFiles
        onAccepted: {
            const paths = []
            for (const url of selectedFiles)
                paths.push(url.toString())
            sheet.form.addFiles(paths)
        }
    }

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
                title: qsTrId("chatReportCase")
                trailing: [
                    HeaderIconButton {
                        objectName: "report_case_close"
                        iconName: "close"
                        iconSize: Theme.iconMedium
                        tip: qsTrId("close")
                        enabled: sheet.form ? !sheet.form.sending : true
                        onClicked: sheet.close()
                    }
                ]
            }

            TabBar {
                width: parent.width
                visible: sheet.form ? sheet.form.attachments.count > 0 : false
                currentIndex: sheet.form && !sheet.form.attachments.mediaView ? 1 : 0
                TabButton {
                    text: qsTrId("caseAttachmentsMedia")
                    onClicked: sheet.form.attachments.mediaView = true
                }
                TabButton {
                    text: qsTrId("caseAttachmentsFiles")
                    onClicked: sheet.form.attachments.mediaView = false
                }
            }

            Flow {
                width: parent.width
                spacing: Theme.spacingSmall
                Repeater {
                    model: sheet.form ? sheet.form.attachments.shown : []
                    delegate: CaseAttachmentTile {
                        required property caseAttachment modelData
                        attachment: modelData
                        width: Theme.caseAttachmentTileSize
                        height: Theme.caseAttachmentTileSize
                        removable: sheet.form.attachments.removable
                        onRemoveRequested: (id) => sheet.form.attachments.remove(id)
                    }
                }
            }

            TextArea {
                objectName: "case_description_field"
                width: parent.width
                focus: true
                enabled: sheet.form ? !sheet.form.locked : false
                placeholderText: qsTrId("reportCaseHint")
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                onTextChanged: if (sheet.form) sheet.form.setDescription(text)
                Keys.onPressed: (event) => {
                    if (event.matches(StandardKey.Paste) && sheet.form
                            && sheet.form.attachments.paste())
                        event.accepted = true
                }
            }

            Row {
                spacing: Theme.spacingSmall
                enabled: sheet.form ? !sheet.form.locked : false
                ButtonGroup { id: priorityGroup }
                RadioButton {
                    objectName: "case_priority_normal"
                    text: qsTrId("reportCaseNormal")
                    ButtonGroup.group: priorityGroup
                    checked: sheet.form ? !sheet.form.critical : true
                    onToggled: if (checked) sheet.form.critical = false
                }
                RadioButton {
                    objectName: "case_priority_critical"
                    text: qsTrId("reportCaseCritical")
                    ButtonGroup.group: priorityGroup
                    checked: sheet.form ? sheet.form.critical : false
                    onToggled: if (checked) sheet.form.critical = true
                }
            }

            Button {
                objectName: "case_attach"
                flat: true
                enabled: sheet.form ? !sheet.form.locked : false
                icon.name: "attach_file"
                text: qsTrId("reportCaseAttach")
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("reportCaseAttach")
                onClicked: picker.open()
            }

            ProgressBar {
                width: parent.width
                visible: sheet.form ? sheet.form.progressText !== "" : false
                value: sheet.form ? sheet.form.progress : 0
            }
            Label {
                visible: text !== ""
                textFormat: Text.PlainText
                color: Theme.textSecondary
                text: sheet.form ? sheet.form.progressText : ""
            }

            Label {
                objectName: "report_case_error"
                width: parent.width
                visible: text !== ""
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.error
                text: sheet.form ? sheet.form.errorText : ""
            }

            Button {
                objectName: "report_case_send"
                highlighted: true
                enabled: sheet.form ? sheet.form.canSend : false
                text: sheet.form ? sheet.form.sendLabel : ""
                onClicked: sheet.form.send()
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.left
                    width: Theme.iconMedium
                    height: Theme.iconMedium
                    running: sheet.form ? sheet.form.sending : false
                    visible: running
                }
            }
        }
    }
}
