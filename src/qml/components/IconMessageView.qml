import QtQuick
import ZaviVari

// An icon over a centred message, in the middle of the space it is given; a view given as its
// child (an action, a hint) stands below them.
Item {
    id: view
    objectName: "icon_message_view"

    required property string iconName
    required property string message
    default property alias below: belowHolder.data
    property color color: Theme.textSecondary
    readonly property int margin: 32
    readonly property int iconSize: 48

    implicitWidth: column.implicitWidth + 2 * margin
    implicitHeight: column.implicitHeight + 2 * margin

    Column {
        id: column
        objectName: "icon_message_column"
        x: view.margin
        width: Math.max(0, view.width - 2 * view.margin)
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingLarge

        AppIcon {
            objectName: "icon_message_icon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: view.iconSize
            height: view.iconSize
            name: view.iconName
            size: view.iconSize
            color: view.color
        }
        Text {
            objectName: "person_message"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: Theme.textBody
            color: view.color
            text: view.message
        }
        Item {
            id: belowHolder
            objectName: "icon_message_below"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: children.length > 0
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
