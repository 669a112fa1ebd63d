pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// Who has seen a message and when, earliest first.
AppSheet {
    id: sheet
    objectName: "seen_by_sheet"

    // {userId, name, avatarUrl, time} per reader.
    property var readers: []
    property AvatarHelper avatarHelper: null

    contentHeightWanted: header.implicitHeight + list.contentHeight + Theme.dialogPadding

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        SheetHeader {
            id: header
            Layout.fillWidth: true
            title: qsTrId("messageSeenByTitle")
            trailing: HeaderIconButton {
                iconName: "close"
                tip: qsTrId("close")
                onClicked: sheet.close()
            }
        }
        ListView {
            id: list
            objectName: "seen_by_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sheet.readers
            delegate: ItemDelegate {
                id: row
                required property var modelData
                width: list.width
                contentItem: RowLayout {
                    spacing: Theme.spacingMedium
                    Avatar {
                        visible: sheet.avatarHelper !== null
                        helper: sheet.avatarHelper
                        size: Theme.avatarSmall
                        name: row.modelData.name
                        uri: row.modelData.avatarUrl ?? ""
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            Layout.fillWidth: true
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.textPrimary
                            font.pixelSize: Theme.textBody
                        }
                        Text {
                            text: row.modelData.time
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            font.pixelSize: Theme.textSmall
                        }
                    }
                }
            }
        }
    }
}
