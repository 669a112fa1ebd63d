import QtQuick
import ZaviVari

// The chat page's top bar: one row as high as `barHeight` of the leading view, the title
// filling what is left (on a glass pill unless `plainTitle`) and the action views, each after
// a gap; when `bottomHeight` is above 0, the bottom view under it on a glass panel. It stands
// inset from the left, top and right edges inside the window's safe area there, and asks for
// the whole width.
Item {
    id: bar

    property alias leadingView: leadingSlot.data
    property alias titleView: titleSlot.data
    property alias actionViews: actionRow.data
    property alias bottomView: bottomSlot.data
    property real barHeight: Theme.controlSize
    property real bottomHeight: 0
    property bool plainTitle: false
    property Item backdrop: null
    readonly property bool titleOnGlass: ChatHeaderLayout.titleOnGlass(plainTitle)

    implicitHeight: SafeArea.top + ChatHeaderLayout.implicitHeight(barHeight, bottomHeight)

    Item {
        id: row
        objectName: "chat_header_row"
        x: SafeArea.left + ChatHeaderLayout.sideInset
        y: SafeArea.top + ChatHeaderLayout.topInset
        width: Math.max(0, bar.width - SafeArea.left - SafeArea.right
                           - 2 * ChatHeaderLayout.sideInset)
        height: bar.barHeight

        // A row, so that a leading view that is hidden takes no room.
        Row {
            id: leadingSlot
            objectName: "chat_header_leading"
            height: parent.height
            spacing: ChatHeaderLayout.gap
        }

        FrostedPanel {
            id: titlePanel
            objectName: "chat_header_title_glass"
            x: leadingSlot.width + (leadingSlot.width > 0 ? ChatHeaderLayout.gap : 0)
            width: Math.max(0, actionRow.x - x
                               - (actionRow.width > 0 ? ChatHeaderLayout.gap : 0))
            height: parent.height
            radius: height / 2
            backdrop: bar.backdrop
            elevated: true
            surfaceOpacity: bar.titleOnGlass ? 1 : 0
            Behavior on surfaceOpacity {
                enabled: !AnimatedViews.animationsDisabled
                NumberAnimation { duration: ChatHeaderLayout.titleMorphDuration }
            }

            Item {
                id: titleSlot
                objectName: "chat_header_title"
                readonly property real inset: bar.titleOnGlass ? ChatHeaderLayout.gap : 0
                x: inset
                width: Math.max(0, titlePanel.width - 2 * inset)
                height: titlePanel.height
            }
        }

        Row {
            id: actionRow
            objectName: "chat_header_actions"
            x: parent.width - width
            height: parent.height
            spacing: ChatHeaderLayout.gap
        }
    }

    FrostedPanel {
        objectName: "chat_header_bottom"
        visible: bar.bottomHeight > 0
        x: row.x
        y: row.y + row.height + ChatHeaderLayout.gap
        width: row.width
        height: Math.max(0, bar.bottomHeight)
        radius: ChatHeaderLayout.bottomRadius
        backdrop: bar.backdrop
        elevated: true

        Item {
            id: bottomSlot
            anchors.fill: parent
        }
    }
}
