import QtQuick
import QtQuick.Controls
import ZaviVari

// The round tick of a pickable person: an outlined ring when free, filled with the primary
// colour and a check mark when chosen.
CheckBox {
    id: tick

    readonly property int ringSize: Theme.iconStandard
    readonly property int ringWidth: 2

    padding: 0
    spacing: 0
    text: ""
    Accessible.name: text

    indicator: Rectangle {
        objectName: "selection_tick_ring"
        implicitWidth: tick.ringSize
        implicitHeight: tick.ringSize
        x: tick.leftPadding + (tick.availableWidth - width) / 2
        y: tick.topPadding + (tick.availableHeight - height) / 2
        radius: width / 2
        opacity: tick.enabled ? 1 : 0.4
        color: tick.checked ? Theme.primary
                            : tick.hovered ? Theme.tint(Theme.primary, Theme.TintFaint)
                                           : "transparent"
        border.width: tick.checked ? 0 : tick.ringWidth
        border.color: tick.hovered ? Theme.primary : Theme.textSecondary
        Behavior on color { ColorAnimation { duration: Theme.durationShort } }
        AppIcon {
            anchors.centerIn: parent
            visible: tick.checked
            name: "check"
            size: tick.ringSize - 2 * tick.ringWidth - 2
            color: Theme.onAccent
        }
    }
    contentItem: Item {}
}
