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
    readonly property int cornerRadius: 14

    implicitWidth: content.implicitWidth + 2 * Theme.spacingSmall
    implicitHeight: content.implicitHeight + Theme.spacingXSmall
    // Corners of 14; a pill lower than 28 gets round ends (the radius stops at half the height).
    radius: cornerRadius
    color: Qt.rgba(contentColor.r, contentColor.g, contentColor.b, 0.1)
    Behavior on color { ColorAnimation { duration: Theme.durationStandard } }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: Theme.spacingXSmall
        AppIcon {
            objectName: "chat_list_call_icon"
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
