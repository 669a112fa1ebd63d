import QtQuick
import QtQuick.Controls
import ZaviVari

// A Telegram login's folder icon: the Telegram icon with the first character of the login's
// label in a small round badge at its bottom right, and the folder's loading ring at its top
// right while the bridge still brings in the login's chats.
Item {
    id: avatar

    required property string letter
    property bool loading: false
    property real size: Theme.iconStandard
    property color color: Theme.telegram
    readonly property int badgeSize: 12
    readonly property int loadingSize: 10

    implicitWidth: size
    implicitHeight: size

    AppIcon {
        anchors.centerIn: parent
        size: avatar.size
        color: avatar.color
        name: "telegram"
    }
    Rectangle {
        objectName: "telegram_login_letter"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: -Theme.spacingTiny
        anchors.bottomMargin: -Theme.spacingTiny
        width: avatar.badgeSize
        height: avatar.badgeSize
        radius: height / 2
        color: Theme.primary
        Label {
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font.pixelSize: Theme.textTiny
            font.weight: 600
            color: Theme.onAccent
            text: avatar.letter
        }
    }
    BusyIndicator {
        objectName: "telegram_folder_loading_badge"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: -Theme.spacingTiny
        anchors.topMargin: -Theme.spacingTiny
        width: avatar.loadingSize
        height: avatar.loadingSize
        padding: 0
        visible: avatar.loading
        running: visible
    }
}
