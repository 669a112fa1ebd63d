import QtQuick
import ZaviVari

// The soft shadow of a raised rounded surface `elevation` deep, around it and deeper below:
// placed over the surface's own rectangle, it moves itself down by half the elevation. The
// software renderer draws no shader effects: there it shows nothing and the surface keeps its
// border alone.
Item {
    id: shadow

    property int elevation: 0
    property real surfaceRadius: 0
    // How far the glow reaches beyond the surface, and the corners of its outline.
    readonly property real glowRadius: 2 * elevation
    readonly property real cornerRadius: surfaceRadius + glowRadius

    visible: elevation > 0 && GraphicsInfo.api !== GraphicsInfo.Software
    transform: Translate { y: shadow.elevation / 2 }

    ShaderEffectsLoader {
        anchors.fill: parent
        effects: "ElevationGlow"
        properties: ({ shadow: shadow })
    }
}
