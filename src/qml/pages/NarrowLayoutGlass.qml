import QtQuick
import ZaviVari

// A button or bar of the chat page as it stands in the layout: in the wide layout the child
// as it is; in the narrow one the child on a raised glass surface, a circle or a pill with
// fully rounded ends, over `backdrop`.
Item {
    id: glass

    enum Shape { Circle, Pill }

    default property alias content: holder.data
    property bool wide: false
    property int shape: NarrowLayoutGlass.Shape.Circle
    property Item backdrop: null
    readonly property bool onGlass: ChatHeaderLayout.glassShown(wide)

    // A circle is as wide as it is high.
    implicitWidth: shape === NarrowLayoutGlass.Shape.Circle
                   ? Math.max(holder.childrenRect.width, holder.childrenRect.height)
                   : holder.childrenRect.width
    implicitHeight: shape === NarrowLayoutGlass.Shape.Circle ? implicitWidth
                                                            : holder.childrenRect.height

    FrostedPanel {
        objectName: "narrow_layout_glass_surface"
        anchors.fill: parent
        visible: glass.onGlass
        radius: height / 2
        backdrop: glass.backdrop
        elevated: true
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
