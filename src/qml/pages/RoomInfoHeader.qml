pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The top of a room's information page: its photo (with a camera badge where the viewer may
// change it), its name, the member line, and the quick actions Add, Mute or Unmute, Video call
// and more, with "Muted until …" under them. Saved Messages has Search alone, in the narrow
// layout only.
ColumnLayout {
    id: header
    objectName: "room_info_header"

    required property ChatApp app
    required property GroupDetailsController controller
    required property string roomId
    property bool wide: true
    readonly property int photoSize: 120
    readonly property int badgeMinSize: 28
    readonly property real badgeShare: 0.3
    readonly property int badgeSize: Math.max(badgeMinSize, Math.round(photoSize * badgeShare))
    readonly property int badgeRing: 2

    // The more button was pressed: the page opens its menu at the button.
    signal moreRequested(Item button)
    // The photo was tapped while the viewer may not change it: the page shows it large.
    signal photoRequested()

    spacing: Theme.spacingMedium

    Item {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: header.photoSize
        implicitHeight: header.photoSize
        Avatar {
            objectName: header.roomId
            helper: header.app.avatar
            name: header.controller.headerTitle
            uri: header.controller.avatarUrl
            size: header.photoSize
        }
        Rectangle {
            objectName: "chat_avatar_camera"
            visible: header.controller.canChangeAvatar
            width: header.badgeSize
            height: header.badgeSize
            radius: width / 2
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            color: Theme.accent
            border.width: header.badgeRing
            border.color: Theme.background
            AppIcon {
                anchors.centerIn: parent
                name: "photo_camera"
                size: header.badgeSize / 2
                color: Theme.onAccent
            }
        }
        TapHandler {
            onTapped: {
                // The photo is set on the group's settings page.
                if (header.controller.canChangeAvatar)
                    header.app.router.go("/rooms/" + header.roomId + "/details/group-settings")
                else if (header.controller.avatarUrl !== "")
                    header.photoRequested()
            }
        }
        ToolTip.visible: header.controller.canChangeAvatar && photoHover.hovered
        ToolTip.text: qsTrId("setNewPhoto")
        HoverHandler {
            id: photoHover
        }
    }

    Label {
        objectName: "info_title"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: header.controller.headerTitle
        textFormat: Text.PlainText
        font.pixelSize: Theme.textTitle
        font.weight: Font.Bold
        maximumLineCount: 4
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        color: Theme.textPrimary
    }

    InfoActionButton {
        objectName: "info_action_search"
        visible: header.controller.savedMessages && !header.wide
        Layout.alignment: Qt.AlignHCenter
        iconName: "search"
        text: qsTrId("search")
        onClicked: header.app.router.go("/rooms/" + header.roomId + "/search")
    }

    Label {
        objectName: "info_status_line"
        visible: !header.controller.savedMessages && text !== ""
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: header.controller.countText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.textSecondary
    }

    RowLayout {
        objectName: "info_action_row"
        visible: !header.controller.savedMessages
        Layout.fillWidth: true
        spacing: Theme.spacingSmall

        InfoActionButton {
            objectName: "info_action_add"
            visible: header.controller.canInvite
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            iconName: "person_add"
            text: qsTrId("infoActionAdd")
            onClicked: header.app.router.go("/rooms/" + header.roomId + "/invite")
        }
        InfoActionButton {
            objectName: "info_action_mute"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            iconName: header.controller.muted ? "notifications_off" : "notifications"
            text: header.controller.muted ? qsTrId("chatUnmute") : qsTrId("notificationMute")
            onClicked: header.controller.muteOrUnmute()
        }
        InfoActionButton {
            objectName: "info_action_call"
            visible: header.controller.canCall
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            iconName: "videocam"
            text: qsTrId("infoActionVideoCall")
            onClicked: header.controller.startCall()
        }
        InfoActionButton {
            id: moreButton
            objectName: "info_action_more"
            visible: header.controller.menuEntries.length > 0
            enabled: !header.controller.busy
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            iconName: "more_horiz"
            text: qsTrId("more")
            onClicked: header.moreRequested(moreButton)
        }
    }

    Label {
        objectName: "info_muted_until"
        visible: !header.controller.savedMessages && text !== ""
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        text: header.controller.muteLabel ? header.controller.muteLabel.label : ""
        textFormat: Text.PlainText
        color: Theme.textSecondary
    }
}
