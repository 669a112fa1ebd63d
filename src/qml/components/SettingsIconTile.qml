import QtQuick
import ZaviVari

// The coloured square at the start of a settings row: the icon in the on-colour, centred.
Rectangle {
    id: tile

    required property string iconName
    required property color tileColor
    readonly property int tileSize: 30

    implicitWidth: tileSize
    implicitHeight: tileSize
    radius: Theme.spacingSmall
    color: tile.tileColor

    AppIcon {
        anchors.centerIn: parent
        size: Theme.iconMedium
        color: Theme.onAccent
        name: tile.iconName
    }
}
