import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ".."

// One row of the chat list body: a chat, the archived-chats or Saved Messages shortcut, a
// section header, the empty state or a placeholder while the first sync runs.
ItemDelegate {
    id: row

    required property var model
    required property int index
    required property var colors
    required property var strings
    required property var avatarHelper
    required property color primaryColor
    property bool wide: true
    property string openRoomId: ""
    property var activate: null

    readonly property string kind: model.kind
    readonly property bool chat: kind === "chat"
    readonly property bool shortcut: kind === "archivedChats" || kind === "savedMessages"
    readonly property int avatarSize: wide ? 50 : 60
    readonly property bool selectedRow: chat && wide && model.roomId === openRoomId

    objectName: model.rowKey
    width: ListView.view ? ListView.view.width : implicitWidth
    implicitHeight: kind === "sectionHeader" ? 36 : (kind === "empty" ? 160 : avatarSize + 20)
    opacity: kind === "skeleton" ? model.rowOpacity : 1
    hoverEnabled: wide
    enabled: chat || shortcut
    padding: 0

    onClicked: {
        if (row.activate)
            row.activate(row.index)
    }

    background: Rectangle {
        color: row.selectedRow ? row.colors.inputFill
             : (row.hovered ? row.colors.backgroundAlt
             : (row.model.developers ? Qt.rgba(row.primaryColor.r, row.primaryColor.g,
                                               row.primaryColor.b, 0.1) : "transparent"))
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    contentItem: Item {
        // Avatar, or the icon of a shortcut row, or the placeholder circle.
        Item {
            id: avatarBox
            visible: row.chat || row.shortcut || row.kind === "skeleton"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: row.avatarSize
            height: row.avatarSize

            Avatar {
                visible: row.chat && !row.model.savedMessages
                helper: row.avatarHelper
                name: row.model.name
                size: row.avatarSize
            }
            Rectangle {
                visible: row.shortcut || (row.chat && row.model.savedMessages)
                anchors.fill: parent
                radius: width / 2
                color: row.kind === "archivedChats" ? row.colors.inputFill : row.primaryColor
                Label {
                    anchors.centerIn: parent
                    font.pixelSize: row.avatarSize / 2.4
                    color: row.kind === "archivedChats" ? row.colors.textSecondary : "white"
                    text: row.kind === "archivedChats" ? "🗄" : "🔖"
                }
            }
            Rectangle {
                visible: row.kind === "skeleton"
                anchors.fill: parent
                radius: width / 2
                color: row.colors.inputFill
                BusyIndicator {
                    anchors.centerIn: parent
                    width: parent.width / 2
                    height: parent.height / 2
                    running: row.kind === "skeleton"
                }
            }
            Rectangle {
                objectName: "chat_list_telegram_badge"
                visible: row.chat && row.model.linked
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 16
                height: 16
                radius: 8
                color: "#2AABEE"
            }
        }

        // First line: name, marks, tick and time.
        RowLayout {
            id: firstLine
            visible: row.chat || row.shortcut
            anchors.left: avatarBox.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.top: parent.top
            anchors.topMargin: row.wide ? 12 : 14
            spacing: 4

            Label {
                objectName: "chat_list_row_name"
                Layout.fillWidth: true
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 16
                font.weight: 600
                color: (row.model.developers || row.model.service) ? row.primaryColor
                                                                   : row.colors.textPrimary
                text: row.model.name
            }
            Label {
                visible: row.chat && row.model.muted
                color: row.colors.textSecondary
                text: "🔕"
            }
            Label {
                objectName: "chat_list_row_tick"
                visible: row.chat && row.model.tick !== ""
                color: row.model.tick === "error" ? row.colors.error : row.primaryColor
                text: row.model.tick === "double" ? "✓✓"
                    : row.model.tick === "single" ? "✓"
                    : row.model.tick === "sending" ? "🕓" : "⚠"
            }
            Label {
                objectName: "chat_list_row_time"
                visible: row.chat && row.model.time !== ""
                color: row.colors.textSecondary
                font.pixelSize: 12
                text: row.model.time
            }
        }

        // Second line: typing, draft or preview; marks on the right.
        RowLayout {
            visible: row.chat || row.shortcut
            anchors.left: firstLine.left
            anchors.right: firstLine.right
            anchors.top: firstLine.bottom
            anchors.topMargin: 2
            spacing: 4

            Label {
                objectName: "chat_list_row_second_line"
                Layout.fillWidth: true
                elide: Text.ElideRight
                maximumLineCount: row.wide ? 1 : 2
                wrapMode: row.wide ? Text.NoWrap : Text.Wrap
                textFormat: Text.PlainText
                font.strikeout: row.chat && row.model.previewRedacted
                color: row.chat && row.model.typing !== "" ? row.primaryColor : row.colors.textSecondary
                text: {
                    if (row.shortcut)
                        return row.model.subtitle
                    if (row.model.typing !== "")
                        return row.model.typing
                    if (row.model.draft !== "")
                        return row.strings.chatListDraft + ": " + row.model.draft
                    const prefix = row.model.senderName !== ""
                        ? row.model.senderName + (row.wide ? ": " : "\n") : ""
                    return (row.model.thread ? row.strings.chatListThread + " · " : "")
                           + prefix + row.model.preview
                }
            }
            Rectangle {
                visible: row.chat && row.model.mention
                width: 20
                height: 20
                radius: 10
                color: row.primaryColor
                Label { anchors.centerIn: parent; color: "white"; text: "@" }
            }
            Rectangle {
                objectName: "chat_list_row_unread"
                visible: row.model.unreadCount > 0 || (row.chat && row.model.unreadMark)
                Layout.preferredWidth: Math.max(20, unreadText.implicitWidth + 10)
                height: 20
                radius: 10
                color: row.chat && row.model.muted ? row.colors.textSecondary : row.primaryColor
                Label {
                    id: unreadText
                    anchors.centerIn: parent
                    color: "white"
                    font.pixelSize: 11
                    text: row.model.unreadCount > 0 ? String(row.model.unreadCount) : ""
                }
            }
            Label {
                visible: row.chat && row.model.pinnedMark
                color: row.model.developers ? row.primaryColor : row.colors.textSecondary
                font.pixelSize: 12
                text: "📌 " + row.strings.chatListPinned
            }
        }

        // Placeholder bars while the first sync runs.
        Column {
            visible: row.kind === "skeleton"
            anchors.left: avatarBox.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Rectangle { width: 140; height: 12; radius: 6; color: row.colors.inputFill }
            Rectangle { width: 220; height: 10; radius: 5; color: row.colors.inputFill }
        }

        Label {
            visible: row.kind === "sectionHeader"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            color: row.colors.textSecondary
            font.weight: 600
            text: row.model.name
        }

        Column {
            objectName: "chat_list_empty_view"
            visible: row.kind === "empty"
            anchors.centerIn: parent
            spacing: 8
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                font.pixelSize: 40
                text: "💬"
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                color: row.colors.textPrimary
                text: row.model.name
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                color: row.colors.textSecondary
                text: row.model.subtitle
            }
        }

        Rectangle {
            visible: !row.wide && (row.chat || row.shortcut)
            anchors.left: parent.left
            anchors.leftMargin: row.avatarSize + 24
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: row.colors.divider
        }
    }
}
