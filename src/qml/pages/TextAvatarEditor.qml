pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The text photo dialog: a round preview, the text field (four letters or emoji at most),
// the background colours and Cancel / Save. The state decides; the dialog closes when it
// has saved or was cancelled.
AppDialog {
    id: dialog
    objectName: "text_avatar_editor"

    required property TextAvatarEditorState editor
    readonly property real maxContentWidth: 320
    readonly property real previewSize: 112
    readonly property real previewPadding: 13.44
    readonly property real previewTextSize: 51.52
    readonly property real swatchSize: 36
    readonly property real swatchGap: 10
    readonly property real checkSize: 20

    title: qsTrId("textAvatarTitle")
    width: parent ? Math.min(maxContentWidth + 2 * Theme.dialogPadding,
                             parent.width - 2 * Theme.spacingXLarge) : maxContentWidth
    padding: Theme.dialogPadding
    onRejected: editor.cancel()

    Connections {
        target: dialog.editor
        function onCancelled() {
            dialog.close()
        }
        function onSaved() {
            dialog.close()
        }
    }

    ScrollView {
        anchors.fill: parent
        implicitHeight: column.implicitHeight
        contentWidth: availableWidth

        ColumnLayout {
            id: column
            width: parent.width
            spacing: Theme.spacingMedium

            Rectangle {
                objectName: "text_avatar_preview"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: dialog.previewSize
                implicitHeight: dialog.previewSize
                radius: width / 2
                color: dialog.editor.color
                Label {
                    anchors.fill: parent
                    anchors.margins: dialog.previewPadding
                    text: dialog.editor.normalizedText
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    maximumLineCount: 1
                    fontSizeMode: Text.Fit
                    font.pointSize: dialog.previewTextSize
                    font.weight: 600
                    color: dialog.editor.contrastColor
                }
            }

            TextField {
                id: field
                objectName: "text_avatar_field"
                Layout.fillWidth: true
                text: dialog.editor.text
                placeholderText: qsTrId("textAvatarHint")
                horizontalAlignment: TextInput.AlignHCenter
                focus: true
                onTextEdited: {
                    const kept = dialog.editor.edit(text)
                    if (kept !== text)
                        text = kept
                }
                onAccepted: dialog.editor.save()
            }

            Label {
                text: qsTrId("textAvatarBackground")
                color: Theme.textSecondary
            }

            Flow {
                Layout.fillWidth: true
                spacing: dialog.swatchGap
                Repeater {
                    model: dialog.editor.palette
                    delegate: Rectangle {
                        id: swatch
                        required property color modelData
                        readonly property bool chosen: Qt.colorEqual(dialog.editor.color,
                                                                     modelData)
                        objectName: dialog.editor.swatchKey(modelData)
                        width: dialog.swatchSize
                        height: dialog.swatchSize
                        radius: width / 2
                        color: modelData
                        border.width: 1
                        border.color: Theme.outline
                        AppIcon {
                            anchors.centerIn: parent
                            visible: swatch.chosen
                            name: "check"
                            size: dialog.checkSize
                            color: dialog.editor.contrastOf(swatch.modelData)
                        }
                        TapHandler {
                            onTapped: dialog.editor.color = swatch.modelData
                        }
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: Theme.spacingSmall
                Button {
                    objectName: "text_avatar_cancel"
                    text: qsTrId("cancel")
                    flat: true
                    enabled: !dialog.editor.busy
                    onClicked: dialog.editor.cancel()
                }
                Button {
                    objectName: "text_avatar_save"
                    text: qsTrId("imageEditorSave")
                    highlighted: true
                    enabled: dialog.editor.canSave
                    onClicked: dialog.editor.save()
                }
            }
        }
    }
}
