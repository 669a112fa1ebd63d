import QtQuick
import QtQuick.Controls
import ZaviVari

// The sheet that links a Telegram account (a new one, or one again): the link view of its
// controller; it closes when the controller finishes, and leaving it cancels the link.
AppSheet {
    id: sheet
    objectName: "telegram_link_sheet"

    property TelegramLoginController controller: null
    readonly property int widest: 480

    width: Math.min(widest, placement.width, windowWidth)
    contentHeightWanted: view.implicitHeight + 2 * Theme.dialogPadding

    onClosed: {
        if (controller && !controller.closed)
            controller.cancel()
        controller = null
    }

    Connections {
        target: sheet.controller
        function onFinished(linked: bool) { sheet.close() }
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: Theme.dialogPadding
        contentHeight: view.implicitHeight
        clip: true
        TelegramLinkView {
            id: view
            width: parent.width
            controller: sheet.controller
        }
    }
}
