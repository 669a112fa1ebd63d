import QtQuick
import QtQuick.Controls
import ZaviVari

// A circle in the accent colours with the first character of a name.
Rectangle {
    id: avatar

    property string initial: ""
    property real radiusSize: 22
    readonly property real letterScale: 0.8

    width: 2 * radiusSize
    height: width
    radius: radiusSize
    color: Theme.accent

    Label {
        anchors.centerIn: parent
        textFormat: Text.PlainText
        color: Theme.onAccent
        font.pixelSize: avatar.radiusSize * avatar.letterScale
        font.weight: Font.DemiBold
        text: avatar.initial
    }
}
