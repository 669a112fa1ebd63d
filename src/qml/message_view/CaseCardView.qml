pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// A case of the developers room: number and priority, the text, the files, who reported it and
// when, the live status, and "Claim" or "Close case" for those who may.
Rectangle {
    id: view
    objectName: "case_card"

    property CaseCard card: CaseCard {}
    property real availableWidth: widest
    readonly property real widest: 360
    readonly property color accentColor: view.card.closed ? Theme.textSecondary
                                         : view.card.critical ? Theme.error : Theme.primary

    implicitWidth: Math.min(view.availableWidth, view.widest)
    implicitHeight: column.implicitHeight + 2 * Theme.spacingRelaxed
    radius: Theme.radiusLarge
    color: Theme.card
    border.color: Theme.outline
    border.width: 1
    clip: true

    Binding {
        target: view.card
        property: "onScreen"
        value: view.visible && view.width > 0
    }

    Rectangle {
        width: Theme.spacingTiny
        height: parent.height
        color: view.accentColor
    }

    Column {
        id: column
        x: Theme.spacingRelaxed
        y: Theme.spacingRelaxed
        width: view.width - 2 * Theme.spacingRelaxed
        spacing: Theme.spacingSmall

        Row {
            spacing: Theme.spacingSmall
            Label {
                objectName: "case_title"
                textFormat: Text.PlainText
                font.weight: Font.Bold
                color: view.accentColor
                text: view.card.title
            }
            Label {
                objectName: "case_priority"
                textFormat: Text.PlainText
                leftPadding: Theme.spacingSmall
                rightPadding: Theme.spacingSmall
                color: view.accentColor
                text: view.card.priorityLabel
                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(view.accentColor.r, view.accentColor.g, view.accentColor.b, 0.12)
                }
            }
        }

        Label {
            objectName: "case_text"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.textPrimary
            text: view.card.text
        }

        // The pictures and videos sent with the case.
        Loader {
            objectName: "case_media"
            active: view.card.mediaEventIds.length > 0 && view.card.display !== null
            visible: active
            sourceComponent: AlbumTile {
                layout: view.card.display.caseMedia(view.card.mediaEventIds, column.width)
                cellKeyPrefix: "case_media_"
                badgeShown: false
                onItemTapped: (eventId) => view.card.display.openMedia(eventId)
            }
        }

        // The other files, each as the chat shows a file; a tap saves it.
        Repeater {
            model: view.card.fileTiles
            delegate: FileMessageTile {
                required property var modelData
                objectName: "case_file_" + modelData.eventId
                eventId: modelData.eventId
                file: modelData.tile
                availableWidth: column.width
                onSaveRequested: if (view.card.display) view.card.display.requestSave(eventId)
            }
        }

        Label {
            width: parent.width
            textFormat: Text.PlainText
            color: Theme.textSecondary
            elide: Text.ElideRight
            text: view.card.reportedBy
        }
        Label {
            objectName: "case_age"
            textFormat: Text.PlainText
            color: Theme.textSecondary
            text: view.card.age
        }

        Rectangle { width: parent.width; height: 1; color: Theme.divider }

        Label {
            objectName: "case_status"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: view.accentColor
            text: view.card.status
        }

        Label {
            width: parent.width
            visible: text !== ""
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: Theme.error
            text: view.card.errorText
        }

        Button {
            objectName: view.card.canClaim ? "claim_case" : "close_case"
            visible: view.card.canClaim || view.card.canClose
            enabled: !view.card.busy
            text: view.card.canClaim ? view.card.claimLabel : view.card.closeLabel
            onClicked: view.card.canClaim ? view.card.claim() : view.card.close()
        }
    }
}
