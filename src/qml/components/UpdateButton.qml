pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The update button of a download: runs the installer and shows its phase, its progress
// while downloading, the failure message and the way to download by hand.
ColumnLayout {
    id: root

    // Null for a moment while the button goes, before this view does.
    required property UpdateActionButton model
    // The filled button's corners.
    readonly property int buttonRadius: Theme.radiusField

    spacing: Theme.spacingSmall

    Button {
        id: filled
        objectName: "install_update_button"
        visible: !(root.model?.compact ?? true)
        Layout.fillWidth: true
        enabled: root.model?.enabled ?? false
        text: root.model?.label ?? ""
        onClicked: root.model.start()
        contentItem: Label {
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            text: filled.text
            font: filled.font
            color: Theme.onAccent
        }
        background: Rectangle {
            radius: root.buttonRadius
            color: filled.enabled ? Theme.primary : Theme.tint(Theme.primary, Theme.TintMedium)
        }
    }

    Button {
        objectName: "update_banner_action"
        visible: root.model?.compact ?? false
        flat: true
        enabled: root.model?.enabled ?? false
        text: root.model?.label ?? ""
        onClicked: root.model.start()
    }

    ProgressBar {
        objectName: "update_progress"
        visible: root.model?.showsProgress ?? false
        Layout.fillWidth: true
        from: 0
        to: 1
        value: root.model?.progressFraction ?? 0
    }

    Label {
        objectName: "update_message"
        visible: (root.model?.message ?? "") !== ""
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
        font.pixelSize: Theme.textSmall
        text: root.model?.message ?? ""
    }

    Button {
        objectName: "update_download_manually"
        visible: root.model?.manualVisible ?? false
        flat: true
        text: root.model?.manualLabel ?? ""
        onClicked: root.model.openManualDownload()
    }
}
