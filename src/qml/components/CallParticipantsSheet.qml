pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// The people of a running call: their microphone, camera, screen, hand and speaking state;
// for a moderator the mute and remove actions and "Mute everyone"; for everyone the joined
// members outside the call with "Ring". Opened for everyone (no userId) or for one person.
Item {
    id: sheet
    objectName: "call_participants_sheet"

    property GroupCallController controller: null
    // Empty: everyone; else the one person the sheet was opened for.
    property string userId: ""
    required property AvatarHelper avatarHelper
    readonly property CallParticipantsModel model: participants
    readonly property int avatarSize: 40
    readonly property int statusIconSize: 20
    readonly property int trailingSize: 48
    readonly property int progressSize: 18
    readonly property int sidePadding: 20
    readonly property int bottomPadding: 12
    readonly property int actionIconBox: 24
    readonly property int menuEntryHeight: 48

    signal closeRequested()

    implicitWidth: 420
    implicitHeight: column.implicitHeight + bottomPadding

    CallParticipantsModel {
        id: participants
        controller: sheet.controller
        userId: sheet.userId
    }

    Connections {
        target: participants
        function onChanged() {
            if (participants.confirming && !confirmDialog.visible)
                confirmDialog.open()
            else if (!participants.confirming && confirmDialog.visible)
                confirmDialog.close()
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: sheet.sidePadding
            Layout.rightMargin: Theme.spacingSmall
            Layout.topMargin: Theme.spacingSmall
            Layout.bottomMargin: Theme.spacingXSmall
            Label {
                objectName: "call_participants_title"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                color: Theme.textPrimary
                text: participants.title
            }
            Button {
                objectName: "call_mute_everyone"
                visible: participants.showAll && participants.canModerate
                flat: true
                enabled: !participants.muteEveryonePending
                text: participants.muteEveryonePending ? "" : qsTrId("callMuteEveryone")
                onClicked: participants.muteEveryone()
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: participants.muteEveryonePending
                    running: visible
                    width: sheet.progressSize
                    height: sheet.progressSize
                }
            }
            HeaderIconButton {
                objectName: "call_participants_close"
                iconName: "close"
                tip: qsTrId("close")
                onClicked: sheet.closeRequested()
            }
        }

        Label {
            objectName: "call_participants_failure"
            visible: participants.failureText !== ""
            Layout.fillWidth: true
            Layout.leftMargin: sheet.sidePadding
            Layout.rightMargin: sheet.sidePadding
            Layout.bottomMargin: Theme.spacingSmall
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
            text: participants.failureText
        }

        Repeater {
            model: participants.people
            delegate: Item {
                id: personRow
                required property callPersonRow modelData
                objectName: "call_person_" + modelData.userId
                Layout.fillWidth: true
                implicitHeight: personLine.implicitHeight + 2 * Theme.spacingSmall
                RowLayout {
                    id: personLine
                    anchors.fill: parent
                    anchors.leftMargin: sheet.sidePadding
                    anchors.rightMargin: Theme.spacingSmall
                    spacing: Theme.spacingMedium
                    Avatar {
                        helper: sheet.avatarHelper
                        name: personRow.modelData.name
                        uri: personRow.modelData.avatarUrl
                        size: sheet.avatarSize
                    }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        color: Theme.textPrimary
                        text: personRow.modelData.name
                    }
                    AppIcon {
                        objectName: "call_person_hand"
                        visible: personRow.modelData.handRaised
                        name: "back_hand"
                        size: sheet.statusIconSize
                        color: Theme.primary
                        Accessible.name: qsTrId("callRaiseHandLabel")
                    }
                    AppIcon {
                        objectName: "call_person_screen"
                        visible: personRow.modelData.sharingScreen
                        name: "screen_share"
                        size: sheet.statusIconSize
                        color: Theme.textSecondary
                        Accessible.name: qsTrId("callScreenShareLabel")
                    }
                    AppIcon {
                        objectName: "call_person_camera"
                        visible: personRow.modelData.cameraOn
                        name: "videocam"
                        size: sheet.statusIconSize
                        color: Theme.textSecondary
                        Accessible.name: qsTrId("callCameraLabel")
                    }
                    AppIcon {
                        objectName: "call_person_microphone"
                        Layout.leftMargin: Theme.spacingXSmall
                        Layout.rightMargin: Theme.spacingXSmall
                        name: personRow.modelData.microphoneOn ? "mic" : "mic_off"
                        size: sheet.statusIconSize
                        color: personRow.modelData.microphoneOn && personRow.modelData.speaking
                               ? Theme.accent : Theme.textSecondary
                        Accessible.name: qsTrId("callMicrophoneLabel")
                    }
                    Item {
                        visible: participants.showAll && participants.canModerate
                        Layout.preferredWidth: sheet.trailingSize
                        Layout.preferredHeight: sheet.trailingSize
                        BusyIndicator {
                            anchors.centerIn: parent
                            visible: personRow.modelData.moderatable && personRow.modelData.pending
                            running: visible
                            width: sheet.progressSize
                            height: sheet.progressSize
                        }
                        HeaderIconButton {
                            id: moreButton
                            objectName: "call_person_more_" + personRow.modelData.userId
                            anchors.fill: parent
                            visible: personRow.modelData.moderatable && !personRow.modelData.pending
                            iconName: "more_vert"
                            tip: qsTrId("more")
                            onClicked: personMenu.popup(moreButton, 0, moreButton.height)
                        }
                        Menu {
                            id: personMenu
                            MenuItem {
                                objectName: "call_person_mute"
                                visible: personRow.modelData.microphoneOn
                                height: visible ? sheet.menuEntryHeight : 0
                                icon.name: "mic_off"
                                text: qsTrId("callMute")
                                onTriggered: participants.mute(personRow.modelData.userId)
                            }
                            MenuItem {
                                objectName: "call_person_remove"
                                height: sheet.menuEntryHeight
                                text: qsTrId("callRemoveFromCall")
                                palette.windowText: Theme.error
                                onTriggered: participants.remove(personRow.modelData.userId)
                            }
                        }
                    }
                    Item {
                        visible: !(participants.showAll && participants.canModerate)
                        Layout.preferredWidth: Theme.spacingMedium
                    }
                }
            }
        }

        // The one person's actions.
        MenuSeparator {
            visible: participants.personActions
            Layout.fillWidth: true
        }
        ItemDelegate {
            objectName: "call_person_action_mute"
            visible: participants.personActions && participants.personMuteOffered
            enabled: !participants.personMutePending
            Layout.fillWidth: true
            leftPadding: sheet.sidePadding
            rightPadding: sheet.sidePadding
            onClicked: participants.mute(sheet.userId)
            contentItem: RowLayout {
                spacing: Theme.spacingMedium
                Item {
                    Layout.preferredWidth: sheet.actionIconBox
                    Layout.preferredHeight: sheet.actionIconBox
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: participants.personMutePending
                        running: visible
                        width: sheet.progressSize
                        height: sheet.progressSize
                    }
                    AppIcon {
                        anchors.centerIn: parent
                        visible: !participants.personMutePending
                        name: "mic_off"
                        color: Theme.textSecondary
                    }
                }
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    text: qsTrId("callMute")
                }
            }
        }
        ItemDelegate {
            objectName: "call_person_action_remove"
            visible: participants.personActions
            enabled: !participants.personRemovePending
            Layout.fillWidth: true
            leftPadding: sheet.sidePadding
            rightPadding: sheet.sidePadding
            onClicked: participants.remove(sheet.userId)
            contentItem: RowLayout {
                spacing: Theme.spacingMedium
                Item {
                    Layout.preferredWidth: sheet.actionIconBox
                    Layout.preferredHeight: sheet.actionIconBox
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: participants.personRemovePending
                        running: visible
                        width: sheet.progressSize
                        height: sheet.progressSize
                    }
                    AppIcon {
                        anchors.centerIn: parent
                        visible: !participants.personRemovePending
                        name: "person_remove"
                        color: Theme.error
                    }
                }
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    color: Theme.error
                    text: qsTrId("callRemoveFromCall")
                }
            }
        }

        // The members outside the call.
        Label {
            objectName: "call_not_in_call_title"
            visible: participants.notInCallTitle !== ""
            Layout.fillWidth: true
            Layout.leftMargin: sheet.sidePadding
            Layout.rightMargin: sheet.sidePadding
            Layout.topMargin: Theme.spacingLarge
            Layout.bottomMargin: Theme.spacingXSmall
            textFormat: Text.PlainText
            font.pixelSize: Theme.textSmall
            font.weight: Font.DemiBold
            color: Theme.textSecondary
            text: participants.notInCallTitle
        }
        Repeater {
            model: participants.notInCall
            delegate: ItemDelegate {
                id: ringRow
                required property callRingRow modelData
                objectName: "call_member_" + modelData.userId
                Layout.fillWidth: true
                leftPadding: sheet.sidePadding
                rightPadding: Theme.spacingSmall
                contentItem: RowLayout {
                    spacing: Theme.spacingMedium
                    Avatar {
                        helper: sheet.avatarHelper
                        name: ringRow.modelData.name
                        uri: ringRow.modelData.avatarUrl
                        size: sheet.avatarSize
                    }
                    Label {
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        color: Theme.textPrimary
                        text: ringRow.modelData.name
                    }
                    Button {
                        objectName: "call_ring_" + ringRow.modelData.userId
                        flat: true
                        enabled: !ringRow.modelData.ringing
                        text: ringRow.modelData.ringing ? qsTrId("callRinging") : qsTrId("callRing")
                        onClicked: participants.ring(ringRow.modelData.userId)
                    }
                }
            }
        }
    }

    Dialog {
        id: confirmDialog
        objectName: "call_moderation_confirm"
        anchors.centerIn: parent
        modal: true
        title: participants.confirmTitle
        // Dismissed: the action does not run.
        onClosed: {
            if (participants.confirming)
                participants.confirm(false)
        }

        RowLayout {
            spacing: Theme.spacingSmall
            Item {
                Layout.fillWidth: true
            }
            Button {
                objectName: "call_moderation_confirm_cancel"
                flat: true
                text: qsTrId("cancel")
                onClicked: participants.confirm(false)
            }
            Button {
                objectName: "call_moderation_confirm_ok"
                flat: true
                text: participants.confirmOkLabel
                palette.buttonText: participants.confirmDestructive ? Theme.error
                                                                    : Theme.primary
                onClicked: participants.confirm(true)
            }
        }
    }
}
