import QtQuick
import QtQuick.Controls
import ZaviVari

// The row that starts an action at the top of a list: its icon and label in the primary
// colour, a hairline under it from under the label to near the right edge.
ItemDelegate {
    id: row

    property string iconName: ""
    property string label: ""
    readonly property int iconSize: 28
    readonly property int labelSize: 17
    readonly property int dividerIndent: 64
    readonly property real hairline: 0.5

    signal triggered()

    width: ListView.view ? ListView.view.width : implicitWidth
    leftPadding: Theme.spacingLarge
    rightPadding: Theme.spacingLarge
    onClicked: triggered()

    contentItem: Row {
        spacing: row.dividerIndent - row.leftPadding - row.iconSize
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: row.iconName
            size: row.iconSize
            color: Theme.primary
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            font.pixelSize: row.labelSize
            color: Theme.primary
            text: row.label
        }
    }

    Rectangle {
        objectName: "action_row_divider"
        anchors.bottom: parent.bottom
        x: row.dividerIndent
        width: Math.max(0, row.width - row.dividerIndent - Theme.spacingLarge)
        height: row.hairline
        color: Theme.divider
    }
}
