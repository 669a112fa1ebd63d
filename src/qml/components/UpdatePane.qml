pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// What both update prompts show: the icon, the title, the version, the release notes, the
// update button and, for an optional update, "Later".
ColumnLayout {
    id: root

    // Null for a moment while the prompt goes, before this view does.
    required property UpdateView view
    // The system-update icon's size.
    readonly property int iconSize: 32

    spacing: Theme.spacingMedium

    AppIcon {
        Layout.alignment: Qt.AlignHCenter
        name: "system_update"
        size: root.iconSize
        color: Theme.primary
    }
    Label {
        objectName: "update_title"
        Layout.fillWidth: true
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.weight: Font.Bold
        font.pixelSize: Theme.textTitle
        text: root.view?.title ?? ""
    }
    Label {
        objectName: "update_subtitle"
        Layout.fillWidth: true
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.textSecondary
        text: root.view?.subtitle ?? ""
    }
    Label {
        objectName: "update_notes_heading"
        visible: (root.view?.notesHeading ?? "") !== ""
        Layout.fillWidth: true
        textFormat: Text.PlainText
        font.weight: Font.Bold
        text: root.view?.notesHeading ?? ""
    }
    // The notes are the company's words: drawn as written.
    Label {
        objectName: "update_notes"
        visible: (root.view?.notesHeading ?? "") !== ""
        Layout.fillWidth: true
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: root.view?.notes ?? ""
    }
    UpdateButton {
        Layout.fillWidth: true
        model: root.view?.button ?? null
    }
    Button {
        objectName: "update_later"
        visible: root.view?.laterVisible ?? false
        Layout.alignment: Qt.AlignHCenter
        flat: true
        enabled: root.view?.laterEnabled ?? false
        text: root.view?.laterLabel ?? ""
        onClicked: root.view.later()
    }
}
