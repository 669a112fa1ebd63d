import QtQuick
import Qt5Compat.GraphicalEffects
import ZaviVari

// The frosted panel's shadow and blurred backdrop: for renderers that draw shader effects.
Item {
    id: effects

    required property FrostedPanel panel

    RectangularGlow {
        objectName: "frosted_shadow"
        visible: effects.panel.elevated && effects.panel.surfaceOpacity > 0
        opacity: effects.panel.surfaceOpacity
        x: 0
        y: Theme.frostedShadowOffset
        width: effects.panel.width
        height: effects.panel.height
        glowRadius: Theme.frostedShadowBlur / 2
        cornerRadius: effects.panel.radius + glowRadius
        color: Theme.frostedShadow
    }

    ShaderEffectSource {
        id: behind
        visible: false
        width: effects.panel.width
        height: effects.panel.height
        sourceItem: effects.panel.blurred ? effects.panel.backdrop : null
        // Where the panel stands over the backdrop: a sibling's by the two positions, any
        // other's mapped (again as the panel moves or is resized).
        sourceRect: {
            const panel = effects.panel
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
        width: effects.panel.width
        height: effects.panel.height
        source: behind
        deviation: Theme.frostedBlurSigma
        radius: 2 * Theme.frostedBlurSigma
        samples: 4 * Theme.frostedBlurSigma + 1
    }

    Rectangle {
        id: shape
        visible: false
        width: effects.panel.width
        height: effects.panel.height
        radius: effects.panel.radius
    }

    OpacityMask {
        objectName: "frosted_blur"
        visible: effects.panel.blurred && effects.panel.surfaceOpacity > 0
        opacity: effects.panel.surfaceOpacity
        width: effects.panel.width
        height: effects.panel.height
        source: blur
        maskSource: shape
    }
}
