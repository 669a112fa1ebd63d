pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The dialog that rings for an incoming call: the room, for a group the caller, and Decline,
// Answer and, for a video ring, Answer with video. A tap outside does not close it.
AppDialog {
    id: sheet
    objectName: "incoming_call_sheet"

    required property ChatApp app
    property IncomingCallSheetState model: null
    readonly property int avatarSize: 48
    readonly property int haloSpread: 10

    title: model ? model.title : ""
    closePolicy: Popup.NoAutoClose

    function show(shown: IncomingCallSheetState) {
        model = shown
        open()
    }

    onOpened: if (model) model.viewShown()
    onClosed: {
        if (model && !model.closed)
            model.dismiss()
        model = null
    }

    Connections {
        target: sheet.model
        function onFinished(answered: bool) {
            sheet.close()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingMedium

        // The caller's avatar pulses while it rings.
        PulsingHalo {
            objectName: "incoming_call_halo"
            Layout.alignment: Qt.AlignHCenter
            spread: sheet.haloSpread
            Avatar {
                objectName: "incoming_call_avatar"
                helper: sheet.app.avatar
                name: sheet.model ? sheet.model.roomName : ""
                uri: sheet.model ? sheet.model.avatarUri : ""
                size: sheet.avatarSize
            }
        }
        Label {
            objectName: "incoming_call_room"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            text: sheet.model ? sheet.model.roomName : ""
        }
        Label {
            objectName: "incoming_call_caller"
            Layout.fillWidth: true
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textSecondary
            text: sheet.model ? sheet.model.callerName : ""
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingSmall
            Repeater {
                model: sheet.model ? sheet.model.actions : []
                delegate: Button {
                    id: action
                    required property string modelData
                    objectName: "incoming_call_" + action.modelData
                    Layout.fillWidth: true
                    text: sheet.model ? sheet.model.actionLabel(action.modelData) : ""
                    icon.width: 0
                    contentItem: Column {
                        spacing: Theme.spacingTiny
                        AppIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: sheet.model ? sheet.model.actionIcon(action.modelData) : ""
                            color: action.modelData === "decline" ? Theme.error : Theme.positive
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            textFormat: Text.PlainText
                            color: Theme.textPrimary
                            text: action.text
                        }
                    }
                    onClicked: if (sheet.model) sheet.model.trigger(action.modelData)
                }
            }
        }
    }
}
