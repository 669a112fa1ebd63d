pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// The rows of a list of entries, as tiles inside a SettingsSection; a tap hands the entry's
// key to `activated`.
Repeater {
    id: rows

    property bool wide: true
    property bool entryStyle: false

    signal activated(string key)

    delegate: SettingsTile {
        required property settingsEntry modelData
        objectName: "settings_row_" + modelData.key
        wide: rows.wide
        entryStyle: rows.entryStyle
        iconName: modelData.icon
        title: modelData.title
        subtitle: modelData.subtitle
        trailingText: modelData.trailing
        trailingDot: modelData.dot
        highlighted: modelData.highlighted
        destructive: modelData.destructive
        hasAction: modelData.hasAction
        onActivated: rows.activated(modelData.key)
    }
}
