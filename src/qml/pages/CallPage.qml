pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import ZaviVari

// The page of the running call in one room: the calling screen, the lobby with the camera
// preview, or the participant tiles, with the app bar above and the control bar below.
Item {
    id: page
    objectName: "call_page"

    property ChatApp app: null
    property string clientName: ""
    property string roomId: ""
    // A new call started or answered in the room gives a new controller.
    property int callRequestCounter: 0
    // Shown as the small floating window.
    property bool minimised: false
    property bool wide: width >= Theme.wideLayoutMinWidth
    property CallPageController controller: null

    signal removedFromCall()
    signal closeRequested()
    signal participantsRequested()
    signal participantRequested(string userId)
    // "audioinput", "videoinput" or "audiooutput".
    signal deviceMenuRequested(string kind)
    signal screenShareRequested()
    // The full-screen button: the overlay switches between full screen and the small window.
    signal fullScreenToggled()
    // The people sheet opens over the full-screen page.
    signal fullScreenRequested()

    readonly property int callingAvatarSize: 128
    readonly property int smallestCallingAvatar: 32
    readonly property int joinButtonWidth: 212
    readonly property int errorStripHeight: 48
    readonly property int lobbyCardRadius: 18
    readonly property int lobbyCardAlpha: 230
    readonly property int menuEntryHeight: 48
    readonly property int spinnerSize: 16
    readonly property int compactControlSize: 36

    // One controller per room and call request: rebuilds, resizes and switches between full
    // screen and the small window keep it; a new request in the room makes a new one, and the
    // old one is disposed (which leaves its call). Without the app (a test's view) the
    // controller given is kept.
    CreateOnceBuilder {
        id: controllerHost
        enabled: page.app !== null
        key: page.roomId + "\n" + page.callRequestCounter
        create: () => page.app.createCallPage(page.clientName, page.roomId, page)
        onObjectChanged: {
            if (!page.app)
                return
            page.controller = controllerHost.object as CallPageController
            if (page.controller) {
                page.controller.compact = page.minimised
                page.controller.wide = page.wide
            }
        }
    }

    onMinimisedChanged: {
        if (page.controller)
            page.controller.compact = page.minimised
    }
    onWideChanged: {
        if (page.controller)
            page.controller.wide = page.wide
    }

    Connections {
        target: page.controller
        function onRemovedFromCall() { page.removedFromCall() }
        function onCloseRequested() { page.closeRequested() }
        function onErrorReported(text: string) {
            if (page.app)
                page.app.showAppMessage(text)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    // The app bar: the room name, the status lines, the duration and the actions.
    Rectangle {
        id: appBar
        objectName: "call_app_bar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: barColumn.implicitHeight + 2 * Theme.spacingSmall
        color: Theme.surface

        ColumnLayout {
            id: barColumn
            anchors.left: parent.left
            anchors.right: barActions.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: Theme.spacingMedium
            spacing: 0
            Label {
                objectName: "call_room_name"
                Layout.fillWidth: true
                text: page.controller ? page.controller.roomName : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.bold: true
                font.pixelSize: page.minimised ? Theme.textSmall : Theme.textTitle
                color: Theme.textPrimary
            }
            Label {
                objectName: "call_moderation_notice"
                visible: text !== ""
                Layout.fillWidth: true
                text: page.controller ? page.controller.moderationNotice : ""
                textFormat: Text.PlainText
                color: Theme.error
                font.pixelSize: Theme.textSmall
            }
            Label {
                objectName: "call_status_line"
                visible: text !== ""
                Layout.fillWidth: true
                text: page.controller ? page.controller.statusText : ""
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                font.pixelSize: Theme.textSmall
                color: page.controller && page.controller.statusWarning ? Theme.error
                                                                        : Theme.textSecondary
            }
            Label {
                objectName: "call_duration"
                visible: text !== ""
                Layout.fillWidth: true
                text: page.controller ? page.controller.durationText : ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Theme.textSmall
                color: Theme.textSecondary
            }
        }
        Row {
            id: barActions
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            HeaderIconButton {
                objectName: "call_full_screen"
                iconName: page.minimised ? "fullscreen" : "fullscreen_exit"
                onClicked: page.fullScreenToggled()
            }
            HeaderIconButton {
                id: moreButton
                objectName: "call_more"
                visible: page.controller !== null && page.controller.joined
                iconName: "more_vert"
                onClicked: moreMenu.open()
                Menu {
                    id: moreMenu
                    Repeater {
                        model: [
                            { kind: "videoinput", icon: "videocam", text: qsTrId("callPageSelectCamera") },
                            { kind: "audioinput", icon: "mic", text: qsTrId("callPageSelectMicrophone") },
                            { kind: "audiooutput", icon: "speaker", text: qsTrId("callPageSelectSpeaker") }
                        ]
                        delegate: MenuItem {
                            id: entry
                            required property var modelData
                            objectName: "call_menu_" + modelData.kind
                            height: page.menuEntryHeight
                            contentItem: Row {
                                spacing: Theme.spacingCompact
                                AppIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: entry.modelData.icon
                                }
                                Label {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: entry.modelData.text
                                    textFormat: Text.PlainText
                                }
                            }
                            onTriggered: page.deviceMenuRequested(entry.modelData.kind)
                        }
                    }
                }
            }
        }
    }

    // The error strip under the app bar during the call.
    Rectangle {
        id: errorStrip
        objectName: "call_error_strip"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: page.controller !== null && page.controller.joined && page.controller.hasError
        height: visible ? page.errorStripHeight : 0
        color: Theme.surface
        Row {
            anchors.centerIn: parent
            spacing: Theme.spacingSmall
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: page.controller ? page.controller.errorText : ""
                textFormat: Text.PlainText
                color: Theme.error
            }
            Button {
                visible: page.controller !== null && page.controller.offersSettings
                flat: true
                text: qsTrId("callPageOpenSettings")
                onClicked: page.controller.openSettings()
            }
        }
    }

    // The body.
    Item {
        id: body
        anchors.top: errorStrip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: controlBar.top
        clip: true

        readonly property int shown: page.controller ? page.controller.body
                                                     : CallPageController.Progress
        onWidthChanged: if (page.controller) page.controller.setArea(width, height)
        onHeightChanged: if (page.controller) page.controller.setArea(width, height)
        Connections {
            target: page
            function onControllerChanged() {
                if (page.controller) {
                    page.controller.wide = page.wide
                    page.controller.setArea(body.width, body.height)
                }
            }
        }

        // The calling screen. Where the area is too low for it whole (the small window), the
        // avatar gives up its height first, so the name and the status stay readable.
        ColumnLayout {
            id: callingScreen
            objectName: "call_calling_screen"
            visible: body.shown === CallPageController.Calling
            anchors.centerIn: parent
            spacing: Theme.spacingMedium
            // The height of everything under the avatar, with the gaps above each.
            readonly property real textsHeight: {
                let height = 0
                const items = [callingName, callingStatus, callingError, callingSettings]
                for (let i = 0; i < items.length; ++i) {
                    if (items[i].visible)
                        height += items[i].implicitHeight + spacing
                }
                return height
            }
            readonly property real avatarRoom: body.height - textsHeight
            Avatar {
                id: callingAvatar
                objectName: "call_calling_avatar"
                Layout.alignment: Qt.AlignHCenter
                visible: size >= page.smallestCallingAvatar
                helper: page.app ? page.app.avatar : null
                name: page.controller ? page.controller.roomName : ""
                uri: page.controller ? page.controller.roomAvatarUrl : ""
                size: Math.min(page.callingAvatarSize, Math.max(0, callingScreen.avatarRoom))
            }
            Label {
                id: callingName
                objectName: "call_calling_name"
                Layout.alignment: Qt.AlignHCenter
                text: page.controller ? page.controller.roomName : ""
                textFormat: Text.PlainText
                font.pixelSize: Theme.textHeadline
                color: Theme.textPrimary
            }
            Label {
                id: callingStatus
                objectName: "call_calling_status"
                Layout.alignment: Qt.AlignHCenter
                text: page.controller ? page.controller.callingStatus : ""
                textFormat: Text.PlainText
                color: Theme.textSecondary
            }
            Label {
                id: callingError
                objectName: "call_calling_error"
                visible: page.controller !== null && page.controller.hasError
                Layout.alignment: Qt.AlignHCenter
                text: page.controller ? page.controller.errorText : ""
                textFormat: Text.PlainText
                color: Theme.error
            }
            Button {
                id: callingSettings
                visible: page.controller !== null && page.controller.hasError
                         && page.controller.offersSettings
                Layout.alignment: Qt.AlignHCenter
                text: qsTrId("callPageOpenSettings")
                onClicked: page.controller.openSettings()
            }
        }

        BusyIndicator {
            objectName: "call_progress"
            visible: body.shown === CallPageController.Progress
            running: visible
            anchors.centerIn: parent
        }

        // The lobby: the camera preview, or the own avatar.
        Item {
            objectName: "call_lobby"
            visible: body.shown === CallPageController.Lobby
            anchors.fill: parent
            VideoOutput {
                id: preview
                objectName: "call_lobby_preview"
                anchors.fill: parent
                visible: page.controller !== null && page.controller.previewShown
                fillMode: VideoOutput.PreserveAspectCrop
                onVisibleChanged: if (visible && page.controller) page.controller.attachPreview(preview.videoSink)
            }
            Avatar {
                visible: !preview.visible
                anchors.centerIn: parent
                helper: page.app ? page.app.avatar : null
                name: page.controller ? page.controller.ownName : ""
                uri: page.controller ? page.controller.ownAvatarUrl : ""
                size: page.callingAvatarSize
            }
            Rectangle {
                objectName: "call_lobby_error"
                visible: page.controller !== null && page.controller.hasError
                anchors.top: parent.top
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.topMargin: Theme.spacingMedium
                width: lobbyError.implicitWidth + 2 * Theme.spacingMedium
                height: lobbyError.implicitHeight + 2 * Theme.spacingMedium
                radius: page.lobbyCardRadius
                color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b,
                               page.lobbyCardAlpha / 255)
                ColumnLayout {
                    id: lobbyError
                    anchors.centerIn: parent
                    Label {
                        text: page.controller ? page.controller.errorText : ""
                        textFormat: Text.PlainText
                        color: Theme.error
                    }
                    Button {
                        visible: page.controller !== null && page.controller.offersSettings
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTrId("callPageOpenSettings")
                        onClicked: page.controller.openSettings()
                    }
                }
            }
        }

        // The tiles.
        Item {
            objectName: "call_tiles"
            visible: body.shown === CallPageController.Tiles
            anchors.fill: parent
            Repeater {
                model: page.controller ? page.controller.tiles : []
                delegate: CallParticipantTile {
                    controller: page.controller
                    avatarHelper: page.app ? page.app.avatar : null
                    onParticipantRequested: (userId) => page.participantRequested(userId)
                }
            }
            Flickable {
                objectName: "call_strip"
                visible: page.controller !== null
                         && page.controller.stripSide !== CallPageController.None
                x: page.controller ? page.controller.stripRect.x : 0
                y: page.controller ? page.controller.stripRect.y : 0
                width: page.controller ? page.controller.stripRect.width : 0
                height: page.controller ? page.controller.stripRect.height : 0
                contentWidth: page.controller ? page.controller.stripContent.width : 0
                contentHeight: page.controller ? page.controller.stripContent.height : 0
                clip: true
                Repeater {
                    model: page.controller ? page.controller.stripTiles : []
                    delegate: CallParticipantTile {
                        controller: page.controller
                        avatarHelper: page.app ? page.app.avatar : null
                        onParticipantRequested: (userId) => page.participantRequested(userId)
                    }
                }
            }
        }
    }

    // The control bar.
    Flow {
        id: controlBar
        objectName: "call_control_bar"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: Theme.spacingMedium
        // One row as wide as its buttons, wrapping only where the page is narrower.
        width: Math.min(rowWidth, parent.width)
        spacing: page.minimised ? Theme.spacingTiny : Theme.spacingSmall
        readonly property real rowWidth: {
            let width = 0
            let shown = 0
            for (let i = 0; i < children.length; ++i) {
                if (children[i].visible) {
                    width += children[i].width
                    ++shown
                }
            }
            return width + Math.max(0, shown - 1) * spacing
        }

        readonly property bool joined: page.controller !== null && page.controller.joined
        readonly property int buttonSize: page.minimised ? page.compactControlSize
                                                         : Theme.controlSize

        Button {
            id: joinButton
            objectName: "call_join"
            visible: !controlBar.joined
            width: page.joinButtonWidth
            enabled: page.controller !== null && page.controller.joinEnabled
            text: page.controller ? page.controller.joinText : ""
            icon.width: 0
            contentItem: Row {
                spacing: Theme.spacingSmall
                BusyIndicator {
                    visible: page.controller !== null && page.controller.connecting
                    running: visible
                    width: page.spinnerSize
                    height: page.spinnerSize
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppIcon {
                    visible: page.controller !== null && !page.controller.connecting
                    name: "phone"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: joinButton.text
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: page.controller.join()
        }
        RoundButton {
            objectName: "call_participants"
            visible: controlBar.joined && page.controller.group
            height: controlBar.buttonSize
            text: page.controller ? String(page.controller.participantCount) : ""
            icon.width: 0
            contentItem: Row {
                spacing: Theme.spacingTiny
                AppIcon {
                    name: "people"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: page.controller ? String(page.controller.participantCount) : ""
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: page.participantsRequested()
        }
        RoundButton {
            objectName: "call_microphone"
            width: controlBar.buttonSize
            height: controlBar.buttonSize
            highlighted: page.controller !== null && page.controller.microphoneOn
            enabled: page.controller !== null && (controlBar.joined || !page.controller.connecting)
            contentItem: AppIcon {
                name: page.controller && page.controller.microphoneOn ? "mic" : "mic_off"
            }
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("callPageToggleMicrophone")
            onClicked: page.controller.toggleMicrophone()
        }
        RoundButton {
            objectName: "call_camera"
            width: controlBar.buttonSize
            height: controlBar.buttonSize
            highlighted: page.controller !== null && page.controller.cameraOn
            enabled: page.controller !== null
                     && (controlBar.joined || page.controller.cameraToggleEnabled)
            contentItem: AppIcon {
                name: page.controller && page.controller.cameraOn ? "videocam" : "videocam_off"
            }
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("callPageToggleCamera")
            onClicked: page.controller.toggleCamera()
        }
        RoundButton {
            objectName: "call_screen_share"
            visible: controlBar.joined
            width: controlBar.buttonSize
            height: controlBar.buttonSize
            highlighted: page.controller !== null && page.controller.screenSharing
            contentItem: AppIcon {
                name: page.controller && page.controller.screenSharing ? "stop_screen_share"
                                                                       : "screen_share"
            }
            ToolTip.visible: hovered
            ToolTip.text: page.controller && page.controller.screenSharing
                          ? qsTrId("callPageStopScreenShare") : qsTrId("callPageStartScreenShare")
            onClicked: page.screenShareRequested()
        }
        RoundButton {
            objectName: "call_hand"
            visible: controlBar.joined && page.controller.group
            width: controlBar.buttonSize
            height: controlBar.buttonSize
            highlighted: page.controller !== null && page.controller.handRaised
            contentItem: AppIcon {
                name: page.controller && page.controller.handRaised ? "front_hand" : "pan_tool"
            }
            ToolTip.visible: hovered
            ToolTip.text: page.controller && page.controller.handRaised ? qsTrId("callPageLowerHand")
                                                                        : qsTrId("callPageRaiseHand")
            onClicked: page.controller.toggleHand()
        }
        RoundButton {
            id: hangUpButton
            objectName: "call_hang_up"
            width: controlBar.buttonSize
            height: controlBar.buttonSize
            // The error colour itself: the style's button shading paled it.
            background: Rectangle {
                radius: width / 2
                color: hangUpButton.down ? Qt.darker(Theme.error, 1.15) : Theme.error
            }
            contentItem: AppIcon {
                name: "call_end"
                color: Theme.onAccent
            }
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("callPageHangUp")
            onClicked: {
                if (page.controller)
                    page.controller.hangUp()
                else
                    page.closeRequested()
            }
        }
    }

    // The call's people, for everyone or for the one person a tile was pressed for; the
    // device menus and the screen chooser of the control bar.
    onParticipantsRequested: showParticipants("")
    onParticipantRequested: (userId) => showParticipants(userId)

    // From the small window the page goes full screen first, and the sheet opens once it is.
    function showParticipants(userId: string) {
        participantsPopup.userId = userId
        if (page.minimised) {
            page.fullScreenRequested()
            participantsOpener.start()
        } else {
            participantsPopup.open()
        }
    }
    // Opens the sheet at the next turn of the event loop, once the page is full screen.
    Timer {
        id: participantsOpener
        interval: 0
        onTriggered: participantsPopup.open()
    }
    // The device menu opens at the "more" button whose menu asked for it.
    onDeviceMenuRequested: (kind) => {
        deviceMenu.kind = kind
        deviceMenu.openAt(moreButton)
    }
    onScreenShareRequested: screenChooser.toggle()

    Popup {
        id: participantsPopup
        objectName: "call_participants_popup"
        property string userId: ""
        parent: Overlay.overlay
        modal: true
        padding: 0
        anchors.centerIn: parent
        width: Math.min(participantsSheet.implicitWidth, parent ? parent.width : 0)
        height: Math.min(participantsSheet.implicitHeight,
                         parent ? parent.height - 2 * Theme.spacingXLarge : 0)
        background: Rectangle {
            radius: Theme.radiusDialog
            color: Theme.background
        }
        ScrollView {
            anchors.fill: parent
            clip: true
            contentWidth: availableWidth
            CallParticipantsSheet {
                id: participantsSheet
                width: participantsPopup.availableWidth
                controller: page.controller ? page.controller.callController : null
                userId: participantsPopup.userId
                avatarHelper: page.app ? page.app.avatar : null
                onCloseRequested: participantsPopup.close()
            }
        }
    }
    CallDeviceMenu {
        id: deviceMenu
        controller: page.controller ? page.controller.callController : null
    }
    ScreenShareChooser {
        id: screenChooser
        controller: page.controller ? page.controller.callController : null
    }
}
