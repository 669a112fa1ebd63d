pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The send-file dialog: the picked files (pictures and videos in a grid, other files in a
// list with their sizes), one caption, the compression choice and the send button. What it
// shows and does is the dialog controller's; it closes when the controller asks.
AppDialog {
    id: dialog
    objectName: "send_file_dialog"

    required property SendFileDialogController files
    readonly property int dialogWidth: 448
    readonly property real heightShare: 0.85
    readonly property real singleTileRatio: 1.25

    width: parent ? Math.min(dialogWidth, parent.width - 2 * Theme.spacingLarge) : dialogWidth
    height: parent ? Math.min(implicitHeight, parent.height * heightShare) : implicitHeight
    title: files.title
    closePolicy: Popup.NoAutoClose
    padding: Theme.dialogPadding

    Connections {
        target: dialog.files
        function onCloseRequested(sent: bool) {
            dialog.close()
        }
        function onImageEditorOpened(editor: ImageEditorController) {
            const shown = imageEditorComponent.createObject(dialog.parent, { editor: editor })
            shown.closed.connect(() => shown.destroy())
            shown.open()
        }
    }

    Component {
        id: imageEditorComponent
        ImageEditorPage {}
    }

    // Escape from anywhere in the dialog: the emoji picker first, then the dialog. An editor
    // open over it takes Escape itself.
    Shortcut {
        objectName: "send_file_escape"
        sequence: "Escape"
        enabled: dialog.opened
        onActivated: dialog.files.escape()
    }

    function sendNow() {
        files.send(caption.text)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingSmall

        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "send_file_cancel"
                implicitWidth: Theme.controlSize
                implicitHeight: Theme.controlSize
                Accessible.name: qsTrId("cancel")
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("cancel")
                contentItem: AppIcon {
                    name: "close"
                    color: Theme.textPrimary
                }
                onClicked: dialog.files.cancel()
            }
            Item {
                Layout.fillWidth: true
            }
            ToolButton {
                id: moreButton
                objectName: "send_file_more"
                visible: dialog.files.hasMedia
                implicitWidth: Theme.controlSize
                implicitHeight: Theme.controlSize
                Accessible.name: qsTrId("more")
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("more")
                contentItem: AppIcon {
                    name: "more_vert"
                    color: Theme.textPrimary
                }
                onClicked: compressMenu.open()

                Menu {
                    id: compressMenu
                    MenuItem {
                        objectName: "send_uncompressed"
                        text: qsTrId("sendFileUncompressed")
                        checkable: true
                        checked: !dialog.files.compressedChecked
                        onTriggered: dialog.files.compress = false
                    }
                    MenuItem {
                        objectName: "send_compressed"
                        text: qsTrId("sendFileCompressed")
                        checkable: true
                        enabled: dialog.files.compressedEnabled
                        checked: dialog.files.compressedChecked
                        onTriggered: dialog.files.compress = true
                    }
                }
            }
        }

        Flickable {
            id: fileList
            objectName: "send_file_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            clip: true
            contentWidth: width
            contentHeight: fileColumn.implicitHeight

            Column {
                id: fileColumn
                width: fileList.width
                spacing: Theme.spacingTiny

                // Pictures and videos: one wide tile alone, else square tiles two a row.
                Flow {
                    id: mediaGrid
                    objectName: "send_file_media_grid"
                    readonly property int gap: 4
                    readonly property bool single: dialog.files.mediaCount === 1
                    readonly property real tileWidth: single ? width : (width - gap) / 2
                    readonly property real tileHeight: single ? width / dialog.singleTileRatio
                                                              : tileWidth
                    width: parent.width
                    spacing: gap
                    visible: dialog.files.mediaCount > 0

                    Repeater {
                        model: dialog.files.files
                        delegate: Item {
                            id: tile
                            required property int index
                            required property string name
                            required property bool isMedia
                            required property bool isImage
                            required property bool isVideo
                            required property url source
                            required property url preview
                            required property real previewAspect
                            required property string removeKey
                            property int pictureStatus: Image.Null

                            objectName: "media_tile_" + index
                            visible: isMedia
                            width: mediaGrid.tileWidth
                            height: mediaGrid.tileHeight
                            clip: true

                            Rectangle {
                                anchors.fill: parent
                                color: Theme.backgroundAlt
                            }
                            // An image fills its tile; a video keeps its own ratio.
                            Image {
                                objectName: tile.isVideo ? "video_preview" : "image_preview"
                                anchors.fill: parent
                                source: tile.isImage ? tile.source : tile.preview
                                fillMode: tile.isImage ? Image.PreserveAspectCrop
                                                       : Image.PreserveAspectFit
                                asynchronous: true
                                sourceSize.width: width * Screen.devicePixelRatio
                                onStatusChanged: tile.pictureStatus = status
                            }
                            BusyIndicator {
                                anchors.centerIn: parent
                                running: tile.pictureStatus === Image.Loading
                                visible: running
                            }
                            AppIcon {
                                objectName: "broken_image"
                                anchors.centerIn: parent
                                visible: tile.isImage && tile.pictureStatus === Image.Error
                                name: "broken_image"
                                color: Theme.textSecondary
                            }
                            // A video without its frame yet shows its name.
                            Label {
                                visible: tile.isVideo && tile.previewAspect <= 0
                                anchors.centerIn: parent
                                width: parent.width - 2 * Theme.spacingSmall
                                horizontalAlignment: Text.AlignHCenter
                                text: tile.name
                                textFormat: Text.PlainText
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                color: Theme.textPrimary
                            }
                            Rectangle {
                                objectName: "video_play_glyph"
                                visible: tile.isVideo && tile.previewAspect > 0
                                anchors.centerIn: parent
                                width: 40
                                height: 40
                                radius: width / 2
                                color: Theme.mediaScrim
                                AppIcon {
                                    anchors.centerIn: parent
                                    color: Theme.onAccent
                                    name: "play_arrow"
                                }
                            }
                            ToolButton {
                                objectName: "edit_file_" + tile.index
                                visible: tile.isImage
                                anchors.top: parent.top
                                anchors.left: parent.left
                                enabled: !dialog.files.sending
                                implicitWidth: Theme.controlSize
                                implicitHeight: Theme.controlSize
                                Accessible.name: qsTrId("imageEditorTitle")
                                ToolTip.visible: hovered
                                ToolTip.text: qsTrId("imageEditorTitle")
                                contentItem: AppIcon {
                                    name: "edit"
                                    color: Theme.onAccent
                                }
                                onClicked: dialog.files.editImage(tile.index)
                            }
                            ToolButton {
                                objectName: tile.removeKey
                                anchors.top: parent.top
                                anchors.right: parent.right
                                enabled: !dialog.files.sending
                                implicitWidth: Theme.controlSize
                                implicitHeight: Theme.controlSize
                                Accessible.name: qsTrId("messageDelete")
                                ToolTip.visible: hovered
                                ToolTip.text: qsTrId("messageDelete")
                                contentItem: AppIcon {
                                    name: "delete"
                                    color: Theme.onAccent
                                }
                                onClicked: dialog.files.removeFile(tile.index)
                            }
                        }
                    }
                }

                // Other files: an icon, the name, the size and the delete button.
                Repeater {
                    model: dialog.files.files
                    delegate: ItemDelegate {
                        id: row
                        required property int index
                        required property string name
                        required property string sizeText
                        required property bool isMedia
                        required property bool isAudio
                        required property string removeKey

                        visible: !isMedia
                        width: fileColumn.width
                        contentItem: RowLayout {
                            spacing: Theme.spacingSmall
                            AppIcon {
                                name: row.isAudio ? "audiotrack" : "insert_drive_file"
                                color: Theme.textSecondary
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    Layout.fillWidth: true
                                    text: row.name
                                    textFormat: Text.PlainText
                                    maximumLineCount: 2
                                    wrapMode: Text.Wrap
                                    elide: Text.ElideRight
                                    color: Theme.textPrimary
                                }
                                Label {
                                    text: row.sizeText
                                    textFormat: Text.PlainText
                                    font.pixelSize: Theme.textSmall
                                    color: Theme.textSecondary
                                }
                            }
                            ToolButton {
                                objectName: row.removeKey
                                enabled: !dialog.files.sending
                                implicitWidth: Theme.controlSize
                                implicitHeight: Theme.controlSize
                                Accessible.name: qsTrId("messageDelete")
                                ToolTip.visible: hovered
                                ToolTip.text: qsTrId("messageDelete")
                                contentItem: AppIcon {
                                    name: "delete"
                                    color: Theme.textPrimary
                                }
                                onClicked: dialog.files.removeFile(row.index)
                            }
                        }
                    }
                }
            }
            DropArea {
                anchors.fill: parent
                onDropped: (drop) => {
                    if (drop.hasUrls)
                        dialog.files.addDroppedFiles(drop.urls)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingSmall
            // One line at first, growing with the text up to the controller's limit of lines,
            // then scrolling; the emoji button stays at the field's right edge.
            Item {
                id: captionBox
                Layout.fillWidth: true
                implicitHeight: captionScroll.height

                ScrollView {
                    id: captionScroll
                    objectName: "media_caption_scroll"
                    // The height of one of the text's lines, as laid out.
                    readonly property real lineHeight: caption.lineCount > 0
                                                       ? caption.contentHeight / caption.lineCount
                                                       : caption.font.pixelSize
                    readonly property real maxHeight: caption.topPadding + caption.bottomPadding
                                                      + dialog.files.captionMaxLines * lineHeight
                    width: parent.width
                    height: Math.min(caption.implicitHeight, maxHeight)
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                    TextArea {
                        id: caption
                        objectName: "media_caption_field"
                        placeholderText: qsTrId("sendFileCaptionHint")
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        enabled: !dialog.files.sending
                        Keys.onPressed: (event) => {
                            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                    && !(event.modifiers & Qt.ShiftModifier)) {
                                event.accepted = true
                                dialog.sendNow()
                            } else if (event.matches(StandardKey.Paste)) {
                                event.accepted = dialog.files.pasteFiles()
                            }
                        }
                        onTextChanged: {
                            if (length > dialog.files.captionMaxLength)
                                remove(dialog.files.captionMaxLength, length)
                        }
                        rightPadding: emojiToggle.width + Theme.spacingTiny
                    }
                }
                ToolButton {
                    id: emojiToggle
                    objectName: "media_caption_emoji_button"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: Theme.controlSize
                    implicitHeight: Theme.controlSize
                    checkable: true
                    checked: dialog.files.emojiPickerOpen
                    Accessible.name: qsTrId("chatEmoji")
                    ToolTip.visible: hovered
                    ToolTip.text: qsTrId("chatEmoji")
                    contentItem: AppIcon {
                        name: "emoji_emotions"
                        color: emojiToggle.checked ? Theme.accent : Theme.textSecondary
                    }
                    onClicked: dialog.files.toggleEmojiPicker()
                }
            }
            ToolButton {
                objectName: "media_send_button"
                enabled: dialog.files.canSend
                implicitWidth: Theme.controlSize
                implicitHeight: Theme.controlSize
                Accessible.name: qsTrId("chatSend")
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("chatSend")
                contentItem: Item {
                    AppIcon {
                        anchors.centerIn: parent
                        visible: !dialog.files.sending
                        name: "send"
                        color: Theme.accent
                    }
                    BusyIndicator {
                        anchors.fill: parent
                        running: dialog.files.sending
                        visible: running
                    }
                }
                onClicked: dialog.sendNow()
            }
        }

        // Under the content, a quarter of the window tall; an emoji goes in at the caret.
        Item {
            objectName: "media_caption_emoji_picker"
            visible: dialog.files.emojiPickerOpen
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? (Window.height > 0 ? Window.height : 700) / 4 : 0
            clip: true
            EmojiGrid {
                width: parent.width
                onPicked: (emoji) => {
                    caption.remove(caption.selectionStart, caption.selectionEnd)
                    caption.insert(caption.cursorPosition, emoji)
                }
            }
        }
    }
}
