import QtQuick

// A file of shader effects (components/effects/), loaded only where the renderer draws them.
// The software renderer draws no shader effects, and loading Qt5Compat's there would map its
// shader compiler, several megabytes, for nothing. The file's required properties come from
// `properties`.
Loader {
    property string effects
    property var properties: ({})

    active: GraphicsInfo.api !== GraphicsInfo.Software
    Component.onCompleted: {
        if (effects)
            setSource(Qt.resolvedUrl("effects/" + effects + ".qml"), properties)
    }
}
