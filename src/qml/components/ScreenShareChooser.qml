pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The screen share control's chooser: a running share stops at once; otherwise the screens
// that can be shared, each with its thumbnail and name, one tap to share it, "Cancel" for none.
// A share that cannot start leaves its reason in errorText.
Item {
    id: chooser
    objectName: "screen_share_chooser"

    property GroupCallController controller: null
    readonly property ScreenShareChooserModel model: screens
    readonly property string errorText: screens.errorText
    readonly property int areaWidth: 600
    readonly property int areaHeight: 360
    readonly property int tileMaxWidth: 240
    readonly property int tileGap: 12
    readonly property real tileAspect: 1.3
    readonly property int nameHeight: 20

    // Stops the running share, or asks which screen to share.
    function toggle() {
        screens.toggle()
    }

    ScreenShareChooserModel {
        id: screens
        controller: chooser.controller
    }

    Connections {
        target: screens
        function onChanged() {
            if (screens.shown && !dialog.visible)
                dialog.open()
            else if (!screens.shown && dialog.visible)
                dialog.close()
        }
    }

    AppDialog {
        id: dialog
        objectName: "screen_share_dialog"
        // In the middle of the window, wherever the control sits.
        parent: Overlay.overlay
        width: parent ? Math.min(chooser.areaWidth + leftPadding + rightPadding,
                                 parent.width - 2 * Theme.spacingXLarge)
                      : chooser.areaWidth
        title: qsTrId("callShareScreenTitle")
        onClosed: screens.dismiss()

        ColumnLayout {
            anchors.fill: parent
            spacing: Theme.spacingSmall

            GridView {
                id: grid
                objectName: "screen_share_grid"
                Layout.fillWidth: true
                Layout.preferredHeight: chooser.areaHeight
                clip: true
                readonly property int columns: Math.max(
                    1, Math.ceil((width + chooser.tileGap) / (chooser.tileMaxWidth + chooser.tileGap)))
                cellWidth: width / columns
                cellHeight: (cellWidth - chooser.tileGap) / chooser.tileAspect + chooser.tileGap
                model: screens.sources
                delegate: ItemDelegate {
                    id: tile
                    required property screenSourceRow modelData
                    required property int index
                    objectName: "screen_source_" + index
                    width: grid.cellWidth - chooser.tileGap
                    height: grid.cellHeight - chooser.tileGap
                    padding: 0
                    onClicked: screens.choose(index)
                    contentItem: ColumnLayout {
                        spacing: Theme.spacingXSmall
                        Item {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Image {
                                objectName: "screen_source_thumbnail"
                                anchors.fill: parent
                                visible: tile.modelData.thumbnail !== ""
                                fillMode: Image.PreserveAspectFit
                                source: tile.modelData.thumbnail
                            }
                            // No picture of the source: a desktop or a window.
                            AppIcon {
                                objectName: "screen_source_placeholder"
                                anchors.centerIn: parent
                                visible: tile.modelData.thumbnail === ""
                                name: tile.modelData.screen ? "desktop_windows" : "web_asset"
                                size: Theme.iconLarge
                                color: Theme.textSecondary
                            }
                        }
                        Label {
                            objectName: "screen_source_name"
                            Layout.fillWidth: true
                            Layout.preferredHeight: chooser.nameHeight
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            horizontalAlignment: Text.AlignHCenter
                            color: Theme.textPrimary
                            text: tile.modelData.name
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "screen_share_cancel"
                    flat: true
                    text: qsTrId("cancel")
                    onClicked: screens.dismiss()
                }
            }
        }
    }
}
