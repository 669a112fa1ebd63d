pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// "Create in": the app, then each linked Telegram account; shown only with a linked account.
ColumnLayout {
    id: selector
    objectName: "chat_creation_account_selector"

    required property ContactPicker picker
    // Off while the page is busy: the chips show but do nothing.
    property bool interactive: true
    readonly property int chipIcon: 20

    signal chosen(string loginId)

    visible: picker.logins.length > 0
    spacing: Theme.spacingSmall

    Label {
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.pixelSize: Theme.textCaption
        text: qsTrId("newChatCreateIn")
    }
    Flow {
        Layout.fillWidth: true
        spacing: Theme.spacingSmall
        Repeater {
            model: selector.picker.choices
            delegate: Button {
                id: chip
                required property var modelData
                objectName: "create_in_" + (modelData.id === "" ? "zavivari" : modelData.id)
                highlighted: selector.picker.loginId === modelData.id
                enabled: selector.interactive
                text: modelData.label
                contentItem: RowLayout {
                    spacing: Theme.spacingSmall
                    AppIcon {
                        visible: chip.modelData.id !== ""
                        name: "telegram"
                        size: selector.chipIcon
                    }
                    AppMonoLogo {
                        objectName: "create_in_app_logo"
                        visible: chip.modelData.id === ""
                        size: selector.chipIcon
                    }
                    Label {
                        textFormat: Text.PlainText
                        text: chip.text
                    }
                }
                onClicked: selector.chosen(modelData.id)
            }
        }
    }
}
