import QtQuick
import Qt5Compat.GraphicalEffects
import ZaviVari

// The glow of a raised surface (ElevationShadow's): for renderers that draw shader effects.
RectangularGlow {
    required property ElevationShadow shadow

    glowRadius: shadow.glowRadius
    cornerRadius: shadow.cornerRadius
    color: Theme.elevationShadow
}
