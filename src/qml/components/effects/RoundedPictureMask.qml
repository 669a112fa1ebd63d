import QtQuick
import Qt5Compat.GraphicalEffects
import ZaviVari

// A picture cut to the theme's large rounded corners: for renderers that draw shader effects.
OpacityMask {
    id: mask

    required property Item picture

    source: picture
    maskSource: Rectangle {
        visible: false
        width: mask.width
        height: mask.height
        radius: Theme.radiusLarge
    }
}
