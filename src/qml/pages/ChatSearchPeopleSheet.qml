pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The person whose messages alone the in-chat search finds: the joined members by name,
// narrowed by the field. A tap chooses one; closing chooses nobody.
AppSheet {
    id: sheet
    objectName: "chat_search_people_sheet"

    required property ChatPageController controller
    property AvatarHelper avatarHelper: null
    // The member tapped, with the sheet already closing.
    signal chosen(string userId, string name)

    // Raised each time the people are loaded again.
    property int loads: 0
    readonly property var people: loads >= 0 ? controller.searchPeople(field.text) : []

    function show() {
        field.text = ""
        open()
        field.forceActiveFocus()
    }

    contentHeightWanted: header.implicitHeight + field.implicitHeight
                         + Math.max(list.contentHeight, empty.implicitHeight)
                         + 2 * Theme.dialogPadding

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingSmall
        SheetHeader {
            id: header
            Layout.fillWidth: true
            title: qsTrId("chatSearchPerson")
            trailing: HeaderIconButton {
                iconName: "close"
                tip: qsTrId("close")
                onClicked: sheet.close()
            }
        }
        TextField {
            id: field
            objectName: "chat_search_sender_query"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.dialogPadding
            Layout.rightMargin: Theme.dialogPadding
            placeholderText: qsTrId("memberChooserSearch")
        }
        Label {
            id: empty
            Layout.fillWidth: true
            visible: sheet.people.length === 0
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: qsTrId("chatNothingFound")
        }
        ListView {
            id: list
            objectName: "chat_search_people_list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: sheet.people
            delegate: ItemDelegate {
                id: row
                required property var modelData
                objectName: "chat_search_person_" + modelData.userId
                width: list.width
                onClicked: {
                    sheet.close()
                    sheet.chosen(row.modelData.userId, row.modelData.name)
                }
                contentItem: RowLayout {
                    spacing: Theme.spacingMedium
                    Avatar {
                        visible: sheet.avatarHelper !== null
                        helper: sheet.avatarHelper
                        size: Theme.avatarSmall
                        name: row.modelData.name
                        uri: row.modelData.avatarUrl
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.textPrimary
                        font.pixelSize: Theme.textBody
                    }
                }
            }
        }
    }
}
