import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// "What each role allows": shows or hides every role's description.
AbstractButton {
    id: toggle
    objectName: "role_details_toggle"

    property bool value: false
    signal changeRequested(bool value)

    padding: Theme.spacingSmall
    onClicked: changeRequested(!value)

    contentItem: RowLayout {
        spacing: Theme.spacingSmall
        AppIcon {
            name: toggle.value ? "info" : "info_outline"
            size: Theme.iconSmall
            color: Theme.accent
        }
        Label {
            textFormat: Text.PlainText
            color: Theme.accent
            text: qsTrId("adminWhatEachRoleAllows")
        }
    }
}
