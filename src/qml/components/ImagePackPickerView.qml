pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The stickers (or emotes) of the room and the company: pack tabs, for stickers a "Recently
// used" tab first, a search, and the sections of five columns. A choice goes out through the
// picker's imageSelected.
ColumnLayout {
    id: view
    objectName: "image_pack_picker_view"

    property ImagePackPicker picker: null
    readonly property int columns: 5

    spacing: 0

    RowLayout {
        objectName: "image_pack_tabs"
        Layout.fillWidth: true
        spacing: 0
        ToolButton {
            objectName: "image_pack_recent_tab"
            visible: view.picker !== null && view.picker.stickers
            text: qsTrId("emojiCategoryRecent")
            checked: view.picker !== null && view.picker.recentSelected
            onClicked: {
                search.text = ""
                view.picker.selectRecent()
            }
        }
        Repeater {
            model: view.picker ? view.picker.tabs : []
            delegate: ToolButton {
                id: tab
                required property var modelData
                objectName: "image_pack_tab_" + modelData.name
                checked: modelData.selected
                PlainToolTip {
                    visible: tab.hovered
                    text: tab.modelData.title
                }
                // The pack's picture comes at whatever size it was uploaded: the tab shows it
                // at the avatar size, never at its own.
                contentItem: Item {
                    implicitWidth: Theme.avatarSmall
                    implicitHeight: Theme.avatarSmall
                    Image {
                        objectName: "image_pack_tab_picture"
                        anchors.fill: parent
                        source: tab.modelData.iconUrl
                        sourceSize.width: Theme.avatarSmall
                        sourceSize.height: Theme.avatarSmall
                        fillMode: Image.PreserveAspectFit
                    }
                }
                onClicked: {
                    search.text = ""
                    view.picker.selectPack(modelData.name)
                }
            }
        }
        Item { Layout.fillWidth: true }
    }
    TextField {
        id: search
        objectName: "image_pack_search"
        Layout.fillWidth: true
        Layout.margins: Theme.spacingSmall
        placeholderText: qsTrId("stickerSearchHint")
        onTextChanged: if (view.picker) view.picker.query = text
    }
    ColumnLayout {
        objectName: "image_pack_empty"
        visible: view.picker !== null && view.picker.empty
        Layout.fillWidth: true
        Layout.margins: Theme.spacingMedium
        spacing: Theme.spacingMedium
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTrId("stickerNoneFound")
            color: Theme.textSecondary
            font.pixelSize: Theme.textBody
        }
        Button {
            objectName: "image_pack_discover"
            Layout.alignment: Qt.AlignHCenter
            visible: view.picker !== null && view.picker.noPacks
            text: qsTrId("stickerDiscover")
            onClicked: Qt.openUrlExternally(view.picker.discoverUrl)
        }
    }
    ListView {
        id: grid
        objectName: "image_pack_sections"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: view.picker ? view.picker.sections : []
        delegate: Column {
            id: section
            required property var modelData
            width: grid.width
            Text {
                text: section.modelData.title
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.pixelSize: Theme.textSmall
                padding: Theme.spacingSmall
            }
            Grid {
                columns: view.columns
                spacing: Theme.spacingTiny
                Repeater {
                    model: section.modelData.images
                    delegate: ToolButton {
                        id: cell
                        required property var modelData
                        width: (grid.width - (view.columns - 1) * Theme.spacingTiny) / view.columns
                        height: width
                        PlainToolTip {
                            visible: cell.hovered
                            text: cell.modelData.tooltip
                        }
                        contentItem: Image {
                            source: cell.modelData.source
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                        }
                        onClicked: view.picker.selectImage(modelData.url, modelData.shortcode)
                    }
                }
            }
        }
    }
}
