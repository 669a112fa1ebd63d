import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// "Loading old messages…" beside a small turning ring, while the company key escrow unlocks
// the account's old messages on this device; nothing otherwise.
RowLayout {
    id: row
    objectName: "key_restore_banner"

    property KeyRestoreBannerState model: null

    visible: row.model !== null && row.model.shown
    spacing: Theme.spacingSmall

    ProgressBox {
        objectName: "key_restore_banner_progress"
        Layout.preferredWidth: Theme.progressIndicatorSmall
        Layout.preferredHeight: Theme.progressIndicatorSmall
        Layout.alignment: Qt.AlignVCenter
        running: row.visible
    }
    Label {
        objectName: "key_restore_banner_text"
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.textBody
        color: Theme.textSecondary
        text: qsTrId("loadingOldMessages")
    }
}
