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

    // "Photos and videos" or "Files" from the attach menu.
    function pick(mediaOnly: bool) {
        picker.nameFilters = mediaOnly
            ? [qsTrId("caseAttachmentsMedia") + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.mp4 *.webm *.mov *.mkv)"]
            : []
        picker.open()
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

            // The photos and videos: one as wide as the form, several in a row of squares.
            ListView {
                id: previews
                objectName: "case_media_previews"
                readonly property bool single: sheet.form ? sheet.form.attachments.singlePreview
                                                          : false
                width: parent.width
                height: single ? Theme.caseSinglePreviewHeight : Theme.caseAttachmentTileSize
                visible: count > 0
                orientation: ListView.Horizontal
                spacing: Theme.spacingSmall
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: sheet.form ? sheet.form.attachments.media : []
                delegate: CaseAttachmentTile {
                    required property caseAttachment modelData
                    attachment: modelData
                    width: previews.single ? previews.width : Theme.caseAttachmentTileSize
                    height: previews.height
                    fillMode: previews.single ? Image.PreserveAspectFit : Image.PreserveAspectCrop
                    removable: sheet.form.attachments.removable
                    onRemoveRequested: (id) => sheet.form.attachments.remove(id)
                }
            }

            // Three lines at first, growing with the text up to eight, then scrolling.
            ScrollView {
                id: descriptionScroll
                objectName: "case_description_scroll"
                // The height of one of the text's lines, as laid out.
                readonly property real lineHeight: description.lineCount > 0
                                                   ? description.contentHeight / description.lineCount
                                                   : description.font.pixelSize
                readonly property real fieldPadding: description.topPadding + description.bottomPadding
                width: parent.width
                height: Math.max(fieldPadding + Theme.caseDescriptionMinLines * lineHeight,
                                 Math.min(description.implicitHeight,
                                          fieldPadding + Theme.caseDescriptionMaxLines * lineHeight))
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                TextArea {
                    id: description
                    objectName: "case_description_field"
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
            }

            // The priority: two segments, exactly one of them chosen.
            Row {
                objectName: "case_priority"
                spacing: 0
                enabled: sheet.form ? !sheet.form.locked : false
                ButtonGroup { id: priorityGroup }
                Button {
                    objectName: "case_priority_normal"
                    checkable: true
                    highlighted: checked
                    text: qsTrId("reportCaseNormal")
                    ButtonGroup.group: priorityGroup
                    checked: sheet.form ? !sheet.form.critical : true
                    onToggled: if (checked) sheet.form.critical = false
                }
                Button {
                    id: criticalSegment
                    objectName: "case_priority_critical"
                    checkable: true
                    highlighted: checked
                    text: qsTrId("reportCaseCritical")
                    ButtonGroup.group: priorityGroup
                    checked: sheet.form ? sheet.form.critical : false
                    onToggled: if (checked) sheet.form.critical = true
                    contentItem: Row {
                        spacing: Theme.spacingSmall
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "priority_high"
                            size: Theme.iconMedium
                            color: Theme.error
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: criticalSegment.text
                            textFormat: Text.PlainText
                            color: criticalSegment.highlighted ? Theme.onAccent : Theme.textPrimary
                        }
                    }
                }
            }

            Button {
                objectName: "case_attach"
                flat: true
                enabled: sheet.form ? !sheet.form.locked : false
                text: qsTrId("reportCaseAttach")
                contentItem: Row {
                    spacing: Theme.spacingSmall
                    AppIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "attach_file"
                        size: Theme.iconMedium
                        color: Theme.accent
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTrId("reportCaseAttach")
                        color: Theme.accent
                    }
                }
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("reportCaseAttach")
                onClicked: attachMenu.open()

                Menu {
                    id: attachMenu
                    objectName: "case_attach_menu"
                    y: parent.height
                    MenuItem {
                        objectName: "case_attach_media"
                        height: Theme.menuItemHeight
                        text: qsTrId("caseAttachmentsMedia")
                        onTriggered: sheet.pick(true)
                    }
                    MenuItem {
                        objectName: "case_attach_files"
                        height: Theme.menuItemHeight
                        text: qsTrId("caseAttachmentsFiles")
                        onTriggered: sheet.pick(false)
                    }
                }
            }

            // The other files, a chip each.
            ListView {
                id: chips
                objectName: "case_file_chips"
                width: parent.width
                height: Theme.controlSize
                visible: count > 0
                orientation: ListView.Horizontal
                spacing: Theme.spacingSmall
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: sheet.form ? sheet.form.attachments.files : []
                delegate: Rectangle {
                    id: chip
                    required property caseAttachment modelData
                    objectName: "case_attachment_" + modelData.index
                    width: chipRow.implicitWidth + 2 * Theme.spacingSmall
                    height: chips.height
                    radius: height / 2
                    color: modelData.failed ? Theme.failedChip : Theme.inputFill

                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: Theme.spacingTiny
                        AppIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: chip.modelData.sent ? "check_circle" : "insert_drive_file"
                            size: Theme.iconSmall
                            color: chip.modelData.failed ? Theme.error : Theme.textSecondary
                        }
                        Label {
                            objectName: "case_attachment_label"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, Theme.caseChipLabelMaxWidth)
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            color: chip.modelData.failed ? Theme.error : Theme.textPrimary
                            text: chip.modelData.chipLabel
                        }
                        ToolButton {
                            objectName: "case_attachment_remove_" + chip.modelData.index
                            anchors.verticalCenter: parent.verticalCenter
                            padding: Theme.spacingTiny
                            enabled: sheet.form.attachments.removable
                            contentItem: AppIcon {
                                name: "close"
                                size: Theme.iconSmall
                                color: Theme.textSecondary
                            }
                            ToolTip.visible: hovered
                            ToolTip.text: qsTrId("caseAttachmentRemove")
                            onClicked: sheet.form.attachments.remove(chip.modelData.id)
                        }
                    }
                }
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
                contentItem: Row {
                    spacing: Theme.spacingSmall
                    // The send icon, a spinner in its place while sending.
                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Theme.iconSmall
                        height: Theme.iconSmall
                        AppIcon {
                            objectName: "report_case_send_icon"
                            anchors.centerIn: parent
                            visible: !(sheet.form && sheet.form.sending)
                            name: "send"
                            size: Theme.iconSmall
                            color: Theme.onAccent
                        }
                        BusyIndicator {
                            objectName: "report_case_spinner"
                            anchors.fill: parent
                            padding: 0
                            running: sheet.form ? sheet.form.sending : false
                            visible: running
                        }
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        text: sheet.form ? sheet.form.sendLabel : ""
                        color: Theme.onAccent
                    }
                }
            }
        }
    }
}
