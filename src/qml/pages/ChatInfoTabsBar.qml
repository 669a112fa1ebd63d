pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import ZaviVari

// The tab bar of a chat's information and its current tab (all but Members, which the page
// draws from its member list): the pictures and videos as a grid of square cells, the files,
// links and voice messages as rows, the groups in common as plain rows.
ColumnLayout {
    id: tabsView
    objectName: "chat_info_scroll"

    required property ChatInfoTabsController controller
    required property ChatApp app
    property bool wide: true

    spacing: Theme.spacingSmall

    function askToSave(eventId: string) {
        saveDialog.eventId = eventId
        saveDialog.selectedFile = saveDialog.currentFolder + "/" + controller.saveName(eventId)
        saveDialog.open()
    }

    Connections {
        target: tabsView.controller
        function onFileSaved(message: string) { tabsView.app.showAppMessage(message) }
        function onActionFailed(message: string) { tabsView.app.showAppMessage(message) }
    }

    FileDialog {
        id: saveDialog
        property string eventId: ""
        title: qsTrId("messageActionSaveFile")
        fileMode: FileDialog.SaveFile
        onAccepted: tabsView.controller.saveFile(eventId, selectedFile)
    }

    function tabKey(tab: int): string {
        switch (tab) {
        case ChatInfoTab.Members: return "members"
        case ChatInfoTab.Media: return "media"
        case ChatInfoTab.Files: return "files"
        case ChatInfoTab.Links: return "links"
        case ChatInfoTab.Voice: return "voice"
        }
        return "groups"
    }
    function tabLabel(tab: int): string {
        switch (tab) {
        case ChatInfoTab.Members: return qsTrId("chatInfoTabMembers")
        case ChatInfoTab.Media: return qsTrId("chatInfoTabMedia")
        case ChatInfoTab.Files: return qsTrId("chatInfoTabFiles")
        case ChatInfoTab.Links: return qsTrId("chatInfoTabLinks")
        case ChatInfoTab.Voice: return qsTrId("chatInfoTabVoice")
        }
        return qsTrId("chatInfoTabGroups")
    }

    // One segment per tab in a capsule; the current one filled with the primary tint.
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: segments.implicitHeight + 2 * Theme.spacingTiny
        radius: height / 2
        color: Theme.inputFill
        RowLayout {
            id: segments
            anchors.fill: parent
            anchors.margins: Theme.spacingTiny
            spacing: Theme.spacingTiny
            Repeater {
                model: tabsView.controller.tabs
                delegate: AbstractButton {
                    id: segment
                    required property int modelData
                    objectName: "chat_info_" + tabsView.tabKey(modelData)
                    // Equal shares of the bar.
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    topPadding: Theme.spacingSmall
                    bottomPadding: Theme.spacingSmall
                    checkable: true
                    checked: tabsView.controller.currentTab === modelData
                    text: tabsView.tabLabel(modelData)
                    onClicked: tabsView.controller.selectTab(modelData)
                    background: Rectangle {
                        radius: height / 2
                        color: segment.checked ? Theme.card
                                               : segment.hovered ? Theme.backgroundAlt : "transparent"
                    }
                    contentItem: Label {
                        text: segment.text
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        font.weight: segment.checked ? 600 : 400
                        color: segment.checked ? Theme.primary : Theme.textSecondary
                    }
                }
            }
        }
    }

    // Square cells at most 150 wide with 2 px gaps; a tap opens the chat at the message,
    // where the media viewer shows it.
    Grid {
        id: mediaGrid
        objectName: "chat_info_media_grid"
        readonly property real side: tabsView.controller.mediaCellSide(width)
        visible: tabsView.controller.mediaCells.length > 0
        Layout.fillWidth: true
        columns: tabsView.controller.mediaColumns(width)
        spacing: 2
        Repeater {
            model: tabsView.controller.mediaCells
            delegate: SharedMediaCellView {
                required property sharedMediaCell modelData
                media: modelData
                width: mediaGrid.side
                height: mediaGrid.side
                onViewRequested: (eventId) => tabsView.app.router.go(
                                     tabsView.controller.mediaViewerRoute(eventId))
                onDownloadRequested: (eventId) => tabsView.askToSave(eventId)
            }
        }
    }

    Column {
        objectName: "chat_info_items"
        visible: tabsView.controller.itemRows.length > 0
        Layout.fillWidth: true
        Repeater {
            model: tabsView.controller.itemRows
            delegate: SharedItemRowView {
                required property sharedItemRow modelData
                entry: modelData
                width: parent ? parent.width : implicitWidth
                onDownloadRequested: (eventId) => tabsView.askToSave(eventId)
                onLinkRequested: (link) => tabsView.app.openLink(link)
                onMessageRequested: (route) => tabsView.app.router.go(route)
            }
        }
    }

    SettingsSection {
        objectName: "chat_info_rows"
        visible: tabsView.controller.currentTab === ChatInfoTab.Groups
                 && tabsView.controller.rows.length > 0
        Layout.fillWidth: true
        wide: tabsView.wide
        Repeater {
            model: tabsView.controller.currentTab === ChatInfoTab.Groups
                   ? tabsView.controller.rows : []
            delegate: SettingsTile {
                required property chatInfoRow modelData
                objectName: "chat_info_row_" + modelData.id
                wide: tabsView.wide
                title: modelData.title
                subtitle: modelData.subtitle
                hasAction: true
                onActivated: tabsView.app.router.go("/rooms/" + modelData.id)
            }
        }
    }

    BusyIndicator {
        visible: tabsView.controller.loading
        running: visible
        Layout.alignment: Qt.AlignHCenter
    }
    Label {
        objectName: "chat_info_error"
        visible: tabsView.controller.failed
        Layout.alignment: Qt.AlignHCenter
        text: qsTrId("groupActionFailed")
        textFormat: Text.PlainText
        color: Theme.textSecondary
    }
    RetryButton {
        objectName: "chat_info_retry"
        visible: tabsView.controller.failed
        Layout.alignment: Qt.AlignHCenter
        onClicked: tabsView.controller.loadTab()
    }
    Label {
        objectName: "chat_info_empty"
        visible: tabsView.controller.emptyText !== ""
        Layout.alignment: Qt.AlignHCenter
        text: tabsView.controller.emptyText
        textFormat: Text.PlainText
        color: Theme.textSecondary
    }
    Button {
        objectName: "chat_info_load_more"
        visible: tabsView.controller.canLoadMore && !tabsView.controller.failed
        Layout.alignment: Qt.AlignHCenter
        flat: true
        text: qsTrId("chatInfoLoadMore")
        onClicked: tabsView.controller.loadTab()
    }
}
