import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// An invitation's row: accept and decline, or the progress of the join under way. Made only for
// the rows of invitations.
RowLayout {
    id: actions

    property ChatListRowView row: null
    readonly property bool joining: row !== null && row.joining

    spacing: Theme.spacingXSmall

    ProgressBox {
        objectName: "chat_list_row_joining"
        visible: actions.joining
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
    }
    Button {
        objectName: "chat_list_row_accept"
        visible: !actions.joining
        flat: true
        font.pixelSize: Theme.textSmall
        text: qsTrId("chatListAcceptInvite")
        onClicked: actions.row.inviteAccepted(actions.row.roomId)
    }
    Button {
        objectName: "chat_list_row_decline"
        visible: !actions.joining
        flat: true
        font.pixelSize: Theme.textSmall
        palette.buttonText: Theme.error
        text: qsTrId("chatListDeclineInvite")
        onClicked: actions.row.inviteDeclined(actions.row.roomId)
    }
}
