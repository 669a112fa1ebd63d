pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// Every pin of the room, newest first: a row goes to its message, its Unpin button (for who
// may change pins) asks to unpin it.
AppSheet {
    id: sheet
    objectName: "chat_pinned_list_sheet"

    required property ChatPageController controller

    contentHeightWanted: content.implicitHeight + 2 * Theme.dialogPadding

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: Theme.dialogPadding
        spacing: Theme.spacingSmall

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: Theme.textHeadline
                font.weight: Font.DemiBold
                color: Theme.textPrimary
                text: qsTrId("chatAllPinnedMessages")
            }
            ToolButton {
                id: closeButton
                objectName: "chat_pinned_list_close"
                contentItem: AppIcon {
                    name: "close"
                    color: closeButton.palette.buttonText
                }
                ToolTip.visible: hovered
                ToolTip.text: qsTrId("close")
                onClicked: sheet.close()
            }
        }

        Repeater {
            model: sheet.controller.pinnedList
            delegate: ItemDelegate {
                id: pinRow
                required property var modelData
                objectName: "chat_pinned_item_" + modelData.eventId
                Layout.fillWidth: true
                contentItem: RowLayout {
                    spacing: Theme.spacingRelaxed
                    PinnedThumbnail {
                        picture: pinRow.modelData.thumbnail
                    }
                    AppIcon {
                        visible: pinRow.modelData.thumbnail === ""
                        name: "push_pin"
                        size: Theme.iconMedium
                        color: Theme.textSecondary
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            font.weight: Font.DemiBold
                            color: Theme.textPrimary
                            text: pinRow.modelData.title
                        }
                        Label {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            text: pinRow.modelData.preview
                        }
                    }
                    ToolButton {
                        objectName: "chat_pinned_unpin_" + pinRow.modelData.eventId
                        visible: sheet.controller.mayChangePins
                        contentItem: AppIcon {
                            name: "close"
                            size: Theme.iconMedium
                            color: Theme.textSecondary
                        }
                        ToolTip.visible: hovered
                        ToolTip.text: qsTrId("messageActionUnpin")
                        onClicked: {
                            sheet.close()
                            sheet.controller.pinnedListChosen(pinRow.modelData.eventId, true)
                        }
                    }
                }
                onClicked: {
                    sheet.close()
                    sheet.controller.pinnedListChosen(pinRow.modelData.eventId, false)
                }
            }
        }
    }
}
