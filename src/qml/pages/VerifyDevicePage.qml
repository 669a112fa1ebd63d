pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// "Verify this device" of one account, pushed over the pages: its header's back button, the
// mouse's back button and Escape leave it, and leaving ends a running verification.
Popup {
    id: page
    objectName: "verify_device_page"

    property VerifyDevicePageState model: null

    // The page was left; the app lets its state go.
    signal left(VerifyDevicePageState model)

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    onClosed: {
        const shown = page.model
        page.model = null
        if (shown)
            page.left(shown)
    }

    background: Rectangle { color: Theme.background }

    SettingsPageScaffold {
        anchors.fill: parent
        title: qsTrId("verifyThisDevice")
        alwaysShowBack: true
        onBackRequested: page.close()

        VerifyDeviceView {
            Layout.fillWidth: true
            model: page.model
        }
    }
}
