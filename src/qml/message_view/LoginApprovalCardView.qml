pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// A colleague's sign-in request of the company bot: who, from which device and address, how
// long ago, the countdown, and Approve and Deny while it is open.
Rectangle {
    id: view
    objectName: "login_approval_card"

    // The card's state; an empty one until the chat or the dialog gives its own.
    property LoginApprovalCard card: LoginApprovalCard {}
    property real availableWidth: widest
    readonly property real widest: 360
    readonly property bool decided: !view.card.pending

    implicitWidth: Math.min(view.availableWidth, view.widest)
    implicitHeight: column.implicitHeight + 2 * Theme.spacingRelaxed
    radius: Theme.radiusLarge
    color: Theme.card
    border.color: Theme.outline
    border.width: 1

    // The countdown ticks while any of the card overlaps its list (or the window).
    InlineVisibility {
        id: screenWatch
        anchors.fill: parent
    }
    Binding {
        target: view.card
        property: "onScreen"
        value: view.visible && view.width > 0 && screenWatch.overlapping
    }

    Column {
        id: column
        x: Theme.spacingRelaxed
        y: Theme.spacingRelaxed
        width: view.width - 2 * Theme.spacingRelaxed
        spacing: Theme.spacingSmall

        Label {
            objectName: "login_approval_title"
            width: parent.width
            textFormat: Text.PlainText
            font.weight: Font.Bold
            font.pixelSize: Theme.textTitle
            color: view.decided ? Theme.textSecondary : Theme.textPrimary
            wrapMode: Text.Wrap
            text: view.card.title
        }

        Row {
            width: parent.width
            spacing: Theme.spacingSmall
            Rectangle {
                id: initialCircle
                width: Theme.controlSize
                height: Theme.controlSize
                radius: width / 2
                color: view.decided ? Theme.divider : Theme.accent
                Label {
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    font.weight: Font.Bold
                    color: view.decided ? Theme.textSecondary : Theme.onAccent
                    text: view.card.initial
                }
            }
            Column {
                width: parent.width - initialCircle.width - Theme.spacingSmall
                Label {
                    objectName: "login_approval_name"
                    width: parent.width
                    textFormat: Text.PlainText
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    text: view.card.displayName
                }
                Label {
                    width: parent.width
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                    text: view.card.phoneMasked
                }
            }
        }

        Label {
            objectName: "login_approval_device"
            width: parent.width
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: view.card.deviceName
        }
        Label {
            width: parent.width
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: view.card.ip
        }
        Label {
            objectName: "login_approval_age"
            width: parent.width
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.pixelSize: Theme.textSmall
            text: view.card.timeAgo
        }
        Label {
            objectName: "login_approval_status"
            width: parent.width
            textFormat: Text.PlainText
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            text: view.card.statusText
        }

        Flow {
            width: parent.width
            spacing: Theme.spacingSmall
            visible: view.card.pending
            Button {
                objectName: "approve_login"
                highlighted: true
                enabled: !view.card.busy
                text: view.card.approveLabel
                onClicked: view.card.approve()
            }
            Button {
                id: denyButton
                objectName: "deny_login"
                flat: true
                enabled: !view.card.busy
                text: view.card.denyLabel
                onClicked: view.card.deny()
                background: Rectangle {
                    radius: Theme.radiusSmall
                    color: "transparent"
                    border.color: Theme.error
                    border.width: 1
                    opacity: denyButton.enabled ? 1 : 0.5
                }
            }
        }
    }
}
