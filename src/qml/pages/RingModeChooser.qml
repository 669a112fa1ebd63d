pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// How a group call starts: ringing everyone (the people it would ring on its second line; not
// offered for more than can be rung at once) or quietly. It answers once: chosen(ringEveryone),
// or dismissed() when it closes otherwise.
AppSheet {
    id: sheet
    objectName: "ring_mode_chooser"

    property string title: ""
    // The second line of "Ring everyone" and whether it can be chosen.
    property string everyoneDetail: ""
    property bool everyoneEnabled: true
    property bool answered: false

    signal chosen(bool ringEveryone)
    signal dismissed()

    function ask() {
        answered = false
        open()
    }

    onClosed: if (!answered) dismissed()

    contentHeightWanted: content.implicitHeight + 2 * Theme.dialogPadding

    component ModeRow: ItemDelegate {
        id: row
        property string iconName: ""
        property string detail: ""
        property bool ringEveryone: false
        Layout.fillWidth: true
        contentItem: RowLayout {
            spacing: Theme.spacingMedium
            AppIcon {
                name: row.iconName
                color: row.enabled ? Theme.textPrimary : Theme.textSecondary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: row.enabled ? Theme.textPrimary : Theme.textSecondary
                    text: row.text
                }
                Label {
                    objectName: "ring_mode_detail"
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.textSmall
                    color: Theme.textSecondary
                    text: row.detail
                }
            }
        }
        onClicked: {
            sheet.answered = true
            sheet.close()
            sheet.chosen(row.ringEveryone)
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: Theme.dialogPadding
        spacing: Theme.spacingSmall

        Label {
            objectName: "ring_mode_title"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.textHeadline
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            text: sheet.title
        }
        ModeRow {
            objectName: "ring_mode_everyone"
            iconName: "notifications_active"
            text: qsTrId("chatRingEveryone")
            detail: sheet.everyoneDetail
            enabled: sheet.everyoneEnabled
            ringEveryone: true
        }
        ModeRow {
            objectName: "ring_mode_quiet"
            iconName: "notifications_paused"
            text: qsTrId("chatStartQuietly")
            detail: qsTrId("chatStartQuietlyDetail")
            ringEveryone: false
        }
        Button {
            objectName: "ring_mode_cancel"
            Layout.alignment: Qt.AlignRight
            flat: true
            text: qsTrId("cancel")
            onClicked: sheet.close()
        }
    }
}
