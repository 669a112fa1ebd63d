import QtQuick
import ZaviVari

// The app's pattern background: the background colours from top to bottom under a grid of
// dots, every 32 pixels, every second row shifted by 16. The grid is one small tile of the
// dots in the theme's colour, repeated from the top left (tools/make_pattern_tile.py), so a
// large background holds no picture of its own size.
Rectangle {
    gradient: Gradient {
        orientation: Gradient.Vertical
        GradientStop { position: 0; color: Theme.background }
        GradientStop { position: 1; color: Theme.backgroundAlt }
    }

    Image {
        objectName: "chat_pattern_dots"
        anchors.fill: parent
        fillMode: Image.Tile
        horizontalAlignment: Image.AlignLeft
        verticalAlignment: Image.AlignTop
        source: Theme.tintedAsset("assets/pattern/dot_tile.png", Theme.patternDot)
    }
}
