import QtQuick
import QtQuick.Controls
import ZaviVari

// The running call of a chat: a microphone or camera and the number of people in it.
Rectangle {
    id: pill
    objectName: "chat_list_call_pill"

    property int participants: 0
    property bool video: false
    // The row is the chat open beside the list (Theme.selection).
    property bool selected: false
    readonly property color contentColor: selected ? Theme.onAccent : Theme.primary
    readonly property int iconSize: 14

    implicitWidth: content.implicitWidth + 2 * Theme.spacingSmall
    implicitHeight: content.implicitHeight + Theme.spacingXSmall
    radius: height / 2
    color: Theme.tint(contentColor, Theme.TintMedium)
    Behavior on color { ColorAnimation { duration: Theme.durationStandard } }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: Theme.spacingXSmall
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            size: pill.iconSize
            color: pill.contentColor
            name: pill.video ? "videocam_outlined" : "mic_none"
        }
        Label {
            objectName: "chat_list_call_participants"
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: Theme.textSmall
            color: pill.contentColor
            text: String(pill.participants)
        }
    }
}
