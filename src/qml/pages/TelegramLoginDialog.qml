pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// Links a Telegram account through the bridge: a QR code to scan with Telegram, or the phone
// number, the code and the two-step password, one step after the other.
AppDialog {
    id: dialog
    objectName: "telegram_login_dialog"

    property TelegramLoginController controller: null
    readonly property int dialogWidth: 420

    width: parent ? Math.min(dialogWidth, parent.width - 2 * Theme.spacingXLarge) : dialogWidth
    height: parent ? Math.min(implicitHeight, parent.height * 0.85) : implicitHeight
    closePolicy: Popup.CloseOnEscape
    title: controller ? controller.title : ""

    onClosed: {
        if (controller && !controller.closed)
            controller.cancel()
    }

    Connections {
        target: dialog.controller
        function onFinished(linked: bool) { dialog.close() }
    }

    contentItem: TelegramLinkView {
        controller: dialog.controller
    }
}
