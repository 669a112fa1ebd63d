pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// Picks one member from a list (a new admin): a search over their names, a tap chooses,
// Cancel or dismissing gives nothing.
Dialog {
    id: chooser
    objectName: "member_chooser_dialog"

    required property ChatApp app
    property var candidates: []
    readonly property int listWidth: 360
    readonly property int listHeight: 320
    readonly property int avatarSize: 36
    property bool answered: false

    signal chosen(string userId)

    modal: true
    anchors.centerIn: Overlay.overlay
    standardButtons: Dialog.Cancel

    function ask(title: string, members: var) {
        chooser.title = title
        candidates = members
        search.text = ""
        answered = false
        open()
    }
    function answer(userId: string) {
        if (answered)
            return
        answered = true
        chosen(userId)
        close()
    }
    onRejected: answer("")
    onClosed: answer("")

    ColumnLayout {
        spacing: Theme.spacingSmall

        TextField {
            id: search
            objectName: "member_chooser_search"
            Layout.fillWidth: true
            placeholderText: qsTrId("memberChooserSearch")
        }
        ListView {
            id: list
            Layout.preferredWidth: chooser.listWidth
            Layout.preferredHeight: chooser.listHeight
            clip: true
            model: chooser.candidates.filter(
                       c => c.name.toLowerCase().includes(search.text.trim().toLowerCase()))
            delegate: SettingsTile {
                id: candidateRow
                required property memberRowItem modelData
                objectName: "member_chooser_" + modelData.userId
                width: ListView.view.width
                title: modelData.name
                leadingItem: Avatar {
                    helper: chooser.app.avatar
                    name: candidateRow.modelData.name
                    uri: candidateRow.modelData.avatarUrl
                    size: chooser.avatarSize
                }
                onActivated: chooser.answer(modelData.userId)
            }
            Label {
                anchors.centerIn: parent
                visible: list.count === 0
                text: qsTrId("groupMembersNothingFound")
                textFormat: Text.PlainText
                color: Theme.textSecondary
            }
        }
    }
}
