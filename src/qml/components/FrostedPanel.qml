import QtQuick
import ZaviVari

// A translucent rounded surface over a blurred copy of what lies behind it: `backdrop`,
// an item under the panel (never one that holds it), best a sibling. Over the blur the fill, by
// default the theme's frosted colour, and a hairline border; raised, a soft shadow below. The
// content keeps inside the rounded corners.
// `surfaceOpacity` fades the surface (blur, fill, border and shadow) and not the content.
Item {
    id: panel

    default property alias content: holder.data
    property Item backdrop: null
    property real radius: Theme.radiusLarge
    property real padding: 0
    property color fillColor: Theme.frostedFill
    property bool elevated: false
    property real surfaceOpacity: 1

    // The software renderer draws no shader effects: there the fill stands alone.
    readonly property bool blurred: backdrop !== null && GraphicsInfo.api !== GraphicsInfo.Software

    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding

    // The shadow and the blurred backdrop, below the fill.
    ShaderEffectsLoader {
        anchors.fill: parent
        effects: "FrostedPanelEffects"
        properties: ({ panel: panel })
    }

    Rectangle {
        objectName: "frosted_fill"
        anchors.fill: parent
        visible: panel.surfaceOpacity > 0
        opacity: panel.surfaceOpacity
        radius: panel.radius
        color: panel.fillColor
        border.width: Theme.frostedBorderWidth
        border.color: Theme.frostedBorder
    }

    // The content, cut to the rounded corners.
    RoundedClip {
        objectName: "frosted_content"
        anchors.fill: parent
        radius: panel.radius
        Item {
            id: holder
            x: panel.padding
            y: panel.padding
            width: panel.width - 2 * panel.padding
            height: panel.height - 2 * panel.padding
        }
    }
}
