import QtQuick
import ZaviVari

// The app's mini logo in one colour, s by s: the theme's text colour unless told otherwise.
Image {
    id: logo

    property real size: 20
    property color color: Theme.textPrimary

    width: size
    height: size
    sourceSize.width: size
    sourceSize.height: size
    fillMode: Image.PreserveAspectFit
    source: Theme.tintedAsset("assets/logo/mini/logo_mono_mini.png", logo.color)
}
