import QtQuick
import ZaviVari

// A halo of the colour pulsing around the child, forth and back every 2 s; the plain child
// while animations are disabled.
Item {
    id: halo

    default property alias content: holder.data
    property color color: Theme.primary
    property real spread: 1
    // The halo's strength, 0 to 1.
    property real phase
    readonly property bool animating: visible && !AnimatedViews.animationsDisabled
    readonly property int cornerRadius: 128

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    SequentialAnimation on phase {
        running: halo.animating
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: AnimatedViews.pulsingHaloPeriod }
        NumberAnimation { from: 1; to: 0; duration: AnimatedViews.pulsingHaloPeriod }
    }

    Rectangle {
        objectName: "pulsing_halo_shadow"
        visible: halo.animating
        readonly property real grow: AnimatedViews.haloSpread(halo.phase, halo.spread)
        anchors.fill: parent
        anchors.margins: -grow
        radius: Math.min(halo.cornerRadius, height / 2)
        color: halo.color
        opacity: AnimatedViews.haloOpacity(halo.phase)
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
