pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The Linked systems page: one card per company system the account signs in to by QR code,
// read-only, and the note on where to unlink.
Item {
    id: page
    objectName: "linked_systems_page"

    required property ChatApp app
    property bool wide: true
    readonly property LinkedSystemsController controller: app.createLinkedSystemsPage(page)

    signal backRequested()

    Component.onDestruction: {
        if (controller)
            controller.dispose()
    }

    SettingsPageScaffold {
        anchors.fill: parent
        wide: page.wide
        alwaysShowBack: true
        title: page.controller.title
        onBackRequested: page.backRequested()
        actions: HeaderIconButton {
            objectName: "linked_systems_refresh"
            iconName: "refresh"
            tip: qsTrId("linkedSystemsRefresh")
            enabled: !page.controller.loading
            onClicked: page.controller.refresh()
        }

        Repeater {
            model: page.controller.cards

            SettingsSection {
                id: card
                objectName: "linked_system_card"
                required property var modelData
                Layout.fillWidth: true
                wide: page.wide

                ColumnLayout {
                    width: card.width
                    spacing: Theme.spacingXSmall

                    Label {
                        objectName: "linked_system_name"
                        Layout.fillWidth: true
                        Layout.topMargin: Theme.spacingMedium
                        Layout.leftMargin: Theme.spacingLarge
                        Layout.rightMargin: Theme.spacingLarge
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.textBody
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                        text: card.modelData.name
                    }
                    Repeater {
                        model: card.modelData.lines

                        Label {
                            required property string modelData
                            required property int index
                            objectName: "linked_system_line"
                            Layout.fillWidth: true
                            Layout.leftMargin: Theme.spacingLarge
                            Layout.rightMargin: Theme.spacingLarge
                            Layout.bottomMargin: index === card.modelData.lines.length - 1
                                                 ? Theme.spacingMedium : 0
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: Theme.textLabel
                            color: Theme.textSecondary
                            text: modelData
                        }
                    }
                }
            }
        }

        Label {
            objectName: "linked_systems_footer"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingLarge
            Layout.rightMargin: Theme.spacingLarge
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.textCaption
            color: Theme.textSecondary
            text: page.controller.footer
        }
    }
}
