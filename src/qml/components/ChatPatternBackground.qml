import QtQuick
import ZaviVari

// The app's pattern background: the background colours from top to bottom under a grid of
// dots, every 32 pixels, every second row shifted by 16. The dots are one small tile
// repeated, so the pane holds no picture of its own size.
Rectangle {
    gradient: Gradient {
        orientation: Gradient.Vertical
        GradientStop { position: 0; color: Theme.background }
        GradientStop { position: 1; color: Theme.backgroundAlt }
    }

    Image {
        objectName: "pattern_dots"
        anchors.fill: parent
        fillMode: Image.Tile
        horizontalAlignment: Image.AlignLeft
        verticalAlignment: Image.AlignTop
        smooth: false
        source: Theme.tintedAsset("assets/patterns/dot_tile.png", Theme.patternDot)
    }
}
