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
    readonly property rect windowRect: state.windowGeometry(width, height)
    readonly property int moveDuration: AnimatedViews.duration(state.animationDuration)
    readonly property int bannerHeight: 56
    readonly property int bannerBorder: 1

    visible: state.active

    // The shadow of the small window.
    Rectangle {
        visible: !overlay.state.fullScreen && callWindow.visible
        x: callWindow.x
        y: callWindow.y + overlay.state.windowElevation
        width: callWindow.width
        height: callWindow.height
        radius: callWindow.radius
        color: Theme.shadowOuter
    }

    Rectangle {
        id: callWindow
        objectName: "call_window"
        visible: overlay.state.active
        x: overlay.windowRect.x
        y: overlay.windowRect.y
        width: overlay.windowRect.width
        height: overlay.windowRect.height
        radius: overlay.state.windowRadius
        border.width: overlay.state.windowBorder
        border.color: Theme.divider
        color: Theme.surface
        clip: true

        Behavior on x { NumberAnimation { duration: overlay.moveDuration; easing: overlay.state.animationCurve } }
        Behavior on y { NumberAnimation { duration: overlay.moveDuration; easing: overlay.state.animationCurve } }
        Behavior on width { NumberAnimation { duration: overlay.moveDuration; easing: overlay.state.animationCurve } }
        Behavior on height { NumberAnimation { duration: overlay.moveDuration; easing: overlay.state.animationCurve } }

        // One page per call request: a new counter builds a new page.
        Repeater {
            model: overlay.state.active ? [overlay.state.callRequestCounter] : []
            delegate: CallPage {
                id: callPage
                required property int modelData
                anchors.fill: parent
                anchors.margins: callWindow.border.width
                clientName: overlay.state.clientName
                roomId: overlay.state.roomId
                callRequestCounter: modelData
                minimised: !overlay.state.fullScreen
                onCloseRequested: overlay.state.pageClosed(callPage.callRequestCounter)
                onRemovedFromCall: overlay.state.removedFromCall()
            }
        }

        // The small window opens full screen again on a tap.
        MouseArea {
            anchors.fill: parent
            enabled: !overlay.state.fullScreen
            onClicked: overlay.state.setFullScreen(true)
        }

        ToolButton {
            objectName: "call_window_minimise"
            visible: overlay.state.fullScreen
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Theme.spacingSmall
            contentItem: AppIcon { name: "picture_in_picture_alt" }
            ToolTip.visible: hovered
            ToolTip.text: qsTrId("callWindowMinimise")
            onClicked: overlay.state.setFullScreen(false)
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
