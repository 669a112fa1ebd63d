import QtQuick
import QtQuick.Controls
import ZaviVari

// "Owner", "Admin" or a role's name on a pill.
Rectangle {
    id: chip

    property string text: ""
    readonly property int sidePadding: 8
    readonly property int topPadding: 2

    implicitWidth: label.implicitWidth + 2 * sidePadding
    implicitHeight: label.implicitHeight + 2 * topPadding
    radius: height / 2
    color: Theme.tint(Theme.primary, Theme.TintMedium)

    Label {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        font.pixelSize: Theme.textSmall
        color: Theme.textPrimary
        text: chip.text
    }
}
