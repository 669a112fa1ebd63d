import QtQuick
import ZaviVari

// The app's mini logo, `size` by `size`, with rounded corners.
Item {
    id: logo

    // The about page shows it at 56.
    property real size: 56
    // The software renderer draws no shader effects: there the logo keeps square corners.
    readonly property bool rounded: GraphicsInfo.api !== GraphicsInfo.Software

    implicitWidth: size
    implicitHeight: size

    Image {
        id: picture
        objectName: "app_logo_image"
        anchors.fill: parent
        visible: !logo.rounded
        fillMode: Image.PreserveAspectFit
        sourceSize.width: logo.size
        sourceSize.height: logo.size
        source: "qrc:/qt/qml/ZaviVari/assets/logo/mini/logo_mini.png"
    }
    ShaderEffectsLoader {
        anchors.fill: parent
        visible: logo.rounded
        effects: "RoundedPictureMask"
        properties: ({ picture: picture })
    }
}
