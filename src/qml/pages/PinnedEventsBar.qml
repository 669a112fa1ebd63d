pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The pinned bar under the app bar: one pin at a time with the segments of its place, its
// title and preview; a tap goes to it and shows the one pinned before, a long press asks to
// unpin it, the list button opens the list of all pins.
Rectangle {
    id: bar
    objectName: "chat_pinned_bar"

    required property ChatPageController controller
    property bool wide: false
    property int minimumHeight: 52

    signal listRequested()

    implicitHeight: Math.max(minimumHeight, row.implicitHeight + 2 * Theme.spacingSmall)
    color: wide ? Theme.surface : "transparent"

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingMedium
        anchors.rightMargin: Theme.spacingSmall
        spacing: Theme.spacingRelaxed

        Item {
            id: jump
            objectName: "chat_pinned_jump"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Accessible.role: Accessible.Button
            Accessible.name: bar.controller.pinnedTitle + ", " + bar.controller.pinnedPreview

            RowLayout {
                anchors.fill: parent
                spacing: Theme.spacingRelaxed

                // The segments: one per pin up to three, the shown one lit.
                Column {
                    id: segments
                    Layout.fillHeight: true
                    Layout.topMargin: Theme.spacingSmall
                    Layout.bottomMargin: Theme.spacingSmall
                    spacing: Theme.spacingTiny
                    readonly property int count: bar.controller.pinnedSegments
                    Repeater {
                        model: segments.count
                        delegate: Rectangle {
                            required property int index
                            objectName: "chat_pinned_segment_" + index
                            width: Theme.spacingXSmall
                            height: (segments.height - (segments.count - 1) * segments.spacing)
                                    / segments.count
                            radius: Theme.radiusSmall
                            color: Theme.primary
                            opacity: index === bar.controller.pinnedActiveSegment ? 1 : 0.27
                            Behavior on opacity {
                                NumberAnimation { duration: Theme.durationShort }
                            }
                        }
                    }
                }

                PinnedThumbnail {
                    objectName: "chat_pinned_thumbnail"
                    picture: bar.controller.pinnedThumbnail
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        objectName: "chat_pinned_title"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        font.weight: Font.Bold
                        font.pixelSize: Theme.textSmall
                        color: Theme.primary
                        text: bar.controller.pinnedTitle
                    }
                    Label {
                        objectName: "chat_pinned_preview"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.textSmall
                        color: Theme.textPrimary
                        text: bar.controller.pinnedPreview
                    }
                }
            }

            TapHandler {
                onTapped: bar.controller.pinnedBarTapped()
                onLongPressed: bar.controller.pinnedBarLongPressed()
            }
        }

        ToolButton {
            id: listButton
            objectName: "chat_pinned_list"
            implicitWidth: Theme.controlSize
            implicitHeight: Theme.controlSize
            Accessible.name: qsTrId("chatAllPinnedMessages")
            contentItem: AppIcon {
                name: "format_list_bulleted"
                size: Theme.iconMedium
                color: listButton.palette.buttonText
                AppIcon {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    name: "push_pin"
                    size: Theme.iconTiny
                    color: Theme.primary
                }
            }
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("chatAllPinnedMessages")
            onClicked: {
                bar.controller.loadPinnedList()
                bar.listRequested()
            }
        }
    }
}
