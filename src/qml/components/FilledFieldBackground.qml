import QtQuick
import ZaviVari

// The app's filled text field: curved corners, outlined in the primary colour while typing.
Rectangle {
    required property Item field

    implicitHeight: Theme.controlSize
    radius: Theme.radiusField
    color: Theme.inputFill
    border.width: field.activeFocus ? 1.5 : 0
    border.color: Theme.primary
}
