import QtQuick
import Qt5Compat.GraphicalEffects
import ZaviVari

// The soft shadow of a raised rounded surface `elevation` deep, around it and deeper below:
// placed over the surface's own rectangle, it moves itself down by half the elevation. The
// software renderer draws no shader effects: there it shows nothing and the surface keeps its
// border alone.
RectangularGlow {
    id: shadow

    property int elevation: 0
    property real surfaceRadius: 0

    visible: elevation > 0 && GraphicsInfo.api !== GraphicsInfo.Software
    transform: Translate { y: shadow.elevation / 2 }
    glowRadius: 2 * elevation
    cornerRadius: surfaceRadius + glowRadius
    color: Theme.elevationShadow
}
