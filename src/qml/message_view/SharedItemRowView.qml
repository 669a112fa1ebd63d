pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// One entry of a chat's shared files, links or voice messages: its icon in a round badge, its
// title and subtitle (four lines at most each) and, for a voice message, a download button.
// A tap downloads a file, opens a link or goes to a voice message; a press and hold on a link
// goes to its message.
ItemDelegate {
    id: row
    objectName: "shared_item_" + entry.eventId

    property sharedItemRow entry
    readonly property int badgeSize: 40

    signal downloadRequested(string eventId)
    signal linkRequested(string link)
    signal messageRequested(string route)

    width: ListView.view ? ListView.view.width : implicitWidth
    leftPadding: Theme.spacingLarge
    rightPadding: Theme.spacingLarge
    background: Item {}
    onClicked: {
        if (row.entry.tapDownloads)
            row.downloadRequested(row.entry.eventId)
        else if (row.entry.link !== "")
            row.linkRequested(row.entry.link)
        else
            row.messageRequested(row.entry.messageRoute)
    }
    onPressAndHold: if (row.entry.link !== "") row.messageRequested(row.entry.messageRoute)

    contentItem: RowLayout {
        spacing: Theme.spacingLarge
        // The icon's round badge.
        Rectangle {
            objectName: "shared_item_icon"
            Layout.preferredWidth: row.badgeSize
            Layout.preferredHeight: row.badgeSize
            radius: width / 2
            color: Theme.backgroundAlt
            AppIcon {
                anchors.centerIn: parent
                name: row.entry.icon !== "" ? row.entry.icon : "description"
                color: Theme.primary
                size: Theme.iconMedium
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingTiny
            Label {
                objectName: "shared_item_title"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                color: Theme.textPrimary
                text: row.entry.title
            }
            Label {
                objectName: "shared_item_subtitle"
                Layout.fillWidth: true
                visible: text !== ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                font.pixelSize: Theme.textSmall
                color: Theme.textSecondary
                text: row.entry.subtitle
            }
        }
        HeaderIconButton {
            objectName: "shared_item_download"
            visible: row.entry.downloadButton
            iconName: "download"
            tip: qsTrId("chatDownloadFile")
            onClicked: row.downloadRequested(row.entry.eventId)
        }
    }
}
