import QtQuick
import ZaviVari

// A Material icon by its name ("search", "push_pin_outlined"), drawn from the icon font.
// Every icon of the views is one of these.
Text {
    id: icon

    required property string name
    property real size: Theme.iconStandard

    font.family: Theme.iconFamily
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    color: Theme.textPrimary
    text: Theme.icon(name)
}
