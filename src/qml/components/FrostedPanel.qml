import QtQuick
import Qt5Compat.GraphicalEffects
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

    RectangularGlow {
        objectName: "frosted_shadow"
        visible: panel.elevated && GraphicsInfo.api !== GraphicsInfo.Software
                 && panel.surfaceOpacity > 0
        opacity: panel.surfaceOpacity
        x: 0
        y: Theme.frostedShadowOffset
        width: panel.width
        height: panel.height
        glowRadius: Theme.frostedShadowBlur / 2
        cornerRadius: panel.radius + glowRadius
        color: Theme.frostedShadow
    }

    ShaderEffectSource {
        id: behind
        visible: false
        width: panel.width
        height: panel.height
        sourceItem: panel.blurred ? panel.backdrop : null
        // Where the panel stands over the backdrop: a sibling's by the two positions, any
        // other's mapped (again as the panel moves or is resized).
        sourceRect: {
            const back = panel.backdrop
            if (!back)
                return Qt.rect(0, 0, 0, 0)
            if (back.parent === panel.parent)
                return Qt.rect(panel.x - back.x, panel.y - back.y, panel.width, panel.height)
            // Read, so that the binding runs again when the panel moves.
            const place = Qt.point(panel.x, panel.y)
            const at = panel.mapToItem(back, place.x - panel.x, place.y - panel.y)
            return Qt.rect(at.x, at.y, panel.width, panel.height)
        }
    }

    GaussianBlur {
        id: blur
        visible: false
        width: panel.width
        height: panel.height
        source: behind
        deviation: Theme.frostedBlurSigma
        radius: 2 * Theme.frostedBlurSigma
        samples: 4 * Theme.frostedBlurSigma + 1
    }

    Rectangle {
        id: shape
        visible: false
        width: panel.width
        height: panel.height
        radius: panel.radius
    }

    OpacityMask {
        objectName: "frosted_blur"
        visible: panel.blurred && panel.surfaceOpacity > 0
        opacity: panel.surfaceOpacity
        anchors.fill: parent
        source: blur
        maskSource: shape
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
