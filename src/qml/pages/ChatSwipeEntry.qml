import QtQuick
import QtQuick.Controls
import ZaviVari

// One tile of a chat row's swipe strip: its icon over its label on the entry's colour.
Rectangle {
    id: tile

    required property var modelData

    signal chosen(string action)

    objectName: "chat_swipe_" + modelData.action
    color: modelData.tone === "error" ? Theme.error
         : (modelData.tone === "online" ? Theme.presenceOnline
         : (modelData.tone === "muted" ? Theme.textSecondary : Theme.primary))

    Column {
        anchors.centerIn: parent
        width: parent.width - Theme.spacingMedium
        spacing: Theme.spacingTiny
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: tile.modelData.icon
            size: Theme.iconStandard
            color: Theme.onAccent
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: tile.modelData.label
            color: Theme.onAccent
            font.pixelSize: Theme.textSmall
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    TapHandler {
        onTapped: tile.chosen(tile.modelData.action)
    }
}
