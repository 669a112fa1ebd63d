pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// Takes over the app while the installed build is below the feed's minimum. Nothing here
// closes it: back and Escape stay on it; the update and the manual download are the only
// ways on.
Rectangle {
    id: root
    objectName: "required_update_page"

    required property UpdateView view
    // The content's widest.
    readonly property int contentMaxWidth: 520

    color: Theme.background
    opacity: 0
    Component.onCompleted: opacity = 1
    Behavior on opacity {
        NumberAnimation {
            duration: Theme.durationStandard
            easing: Theme.easingEnter
        }
    }

    // Every click and hover stays here; the mouse's back button goes on to the app's back
    // action, which keeps this page.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton | Qt.MiddleButton
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: Theme.spacingLarge
        contentWidth: width
        contentHeight: Math.max(height, pane.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds

        UpdatePane {
            id: pane
            width: Math.min(parent.width, root.contentMaxWidth)
            x: (parent.width - width) / 2
            y: Math.max(0, (parent.height - implicitHeight) / 2)
            view: root.view
        }
    }
}
