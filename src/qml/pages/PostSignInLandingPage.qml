import QtQuick
import QtQuick.Controls
import ZaviVari

// Shown for a moment after a sign-in while the new account is readied; the controller moves
// on to the chat list once the page has been drawn.
Page {
    id: page
    objectName: "post_sign_in_landing_page"

    required property PostSignInLandingController controller

    BusyIndicator {
        objectName: "post_sign_in_landing_busy"
        anchors.centerIn: parent
        running: true
    }

    Connections {
        target: page.Window.window
        enabled: !page.controller.started
        function onFrameSwapped() { page.controller.start() }
    }
}
