pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// Over the routed pages while a call is active: the call window (full screen, or small at the
// top right) with a fresh call page per started call, and the banner of a ring that comes in
// during the call.
Item {
    id: overlay
    objectName: "call_overlay"

    required property CallOverlayState state
    property ChatApp app: null
    readonly property rect windowRect: state.windowRect
    // A change between full screen and the small window moves the window from where it was;
    // it appears, and follows the window's size, in place.
    readonly property bool fullScreen: state.fullScreen
    property rect movedFrom
    property real moveProgress: 1
    readonly property rect shownRect: moveProgress >= 1 ? windowRect
        : Qt.rect(movedFrom.x + (windowRect.x - movedFrom.x) * moveProgress,
                  movedFrom.y + (windowRect.y - movedFrom.y) * moveProgress,
                  movedFrom.width + (windowRect.width - movedFrom.width) * moveProgress,
                  movedFrom.height + (windowRect.height - movedFrom.height) * moveProgress)
    readonly property int moveDuration: AnimatedViews.animationsDisabled ? 0 : state.animationDuration
    readonly property int bannerHeight: 56
    readonly property int bannerBorder: 1

    visible: state.active

    onFullScreenChanged: {
        moveAnimation.stop()
        // Only a shown window moves; one that appears takes its place at once.
        if (moveDuration <= 0 || !state.active || callWindow.width <= 0) {
            moveProgress = 1
            return
        }
        movedFrom = Qt.rect(callWindow.x, callWindow.y, callWindow.width, callWindow.height)
        moveProgress = 0
        moveAnimation.start()
    }

    NumberAnimation {
        id: moveAnimation
        target: overlay
        property: "moveProgress"
        from: 0
        to: 1
        duration: overlay.moveDuration
        easing: overlay.state.animationCurve
    }

    Binding {
        target: overlay.state
        property: "areaSize"
        value: Qt.size(overlay.width, overlay.height)
    }

    // The small window's shadow, as far as its elevation.
    ElevationShadow {
        objectName: "call_window_shadow"
        elevation: callWindow.visible ? overlay.state.windowElevation : 0
        surfaceRadius: callWindow.radius
        x: callWindow.x
        y: callWindow.y
        width: callWindow.width
        height: callWindow.height
    }

    Rectangle {
        id: callWindow
        objectName: "call_window"
        visible: overlay.state.active
        x: overlay.shownRect.x
        y: overlay.shownRect.y
        width: overlay.shownRect.width
        height: overlay.shownRect.height
        radius: overlay.state.windowRadius
        border.width: overlay.state.windowBorder
        border.color: Theme.divider
        color: Theme.surface
        clip: true


        // The call keeps the pointer from what lies under it: the buttons of the page it opened
        // from would otherwise stay hovered and show their tips over the call.
        MouseArea {
            objectName: "call_window_hover"
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
        }

        // A tap on the small window outside its controls opens it full screen again; the
        // controls over it take their own taps.
        MouseArea {
            objectName: "call_window_tap"
            anchors.fill: parent
            z: 1
            enabled: !overlay.state.fullScreen
            onClicked: overlay.state.setFullScreen(true)
        }

        // One page per call request: a new counter builds a new page, and the page keeps its
        // controller while the room and the request stay.
        Repeater {
            model: overlay.state.active ? [overlay.state.callRequestCounter] : []
            delegate: CallPage {
                id: callPage
                required property int modelData
                anchors.fill: parent
                anchors.margins: callWindow.border.width
                app: overlay.app
                clientName: overlay.state.clientName
                roomId: overlay.state.roomId
                callRequestCounter: modelData
                minimised: !overlay.state.fullScreen
                onCloseRequested: overlay.state.pageClosed(callPage.callRequestCounter)
                onRemovedFromCall: overlay.state.removedFromCall()
                z: 2
                onFullScreenToggled: overlay.state.setFullScreen(!overlay.state.fullScreen)
                onFullScreenRequested: overlay.state.setFullScreen(true)
            }
        }

    }

    // A ring during the call: across the top, over the call window.
    Rectangle {
        objectName: "call_ring_banner"
        visible: overlay.state.bannerShown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: overlay.bannerHeight
        color: Theme.card
        border.width: overlay.bannerBorder
        border.color: Theme.divider

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingLarge
            anchors.rightMargin: Theme.spacingLarge
            spacing: Theme.spacingMedium
            Label {
                objectName: "call_ring_banner_text"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textPrimary
                text: overlay.state.bannerText
            }
            Button {
                objectName: "call_ring_banner_decline"
                flat: true
                text: qsTrId("callDecline")
                onClicked: overlay.state.declineBannerRing()
            }
            Button {
                objectName: "call_ring_banner_answer"
                highlighted: true
                text: qsTrId("callEndAndAnswer")
                onClicked: overlay.state.endAndAnswer()
            }
        }
    }
}
