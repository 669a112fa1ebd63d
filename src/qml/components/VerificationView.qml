import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import ZaviVari

// One key verification on screen, over its state: accept or decline a request, compare the
// seven emoji, wait, or show how it ended.
ColumnLayout {
    id: view

    property VerificationDialogState model: null
    // What the state shows; "waiting" until there is one.
    readonly property string shows: view.model ? view.model.view : "waiting"
    readonly property bool busy: view.model ? view.model.busy : true

    spacing: Theme.spacingMedium

    AppIcon {
        Layout.alignment: Qt.AlignHCenter
        visible: view.shows === "verified"
        name: "verified_user"
        size: Theme.iconHuge
        color: Theme.positive
    }

    Label {
        objectName: "verification_text"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: Theme.textBody
        color: Theme.textPrimary
        text: {
            switch (view.shows) {
            case "verified": return qsTrId("verificationDeviceVerified")
            case "keysMissing": return qsTrId("verificationKeysMissing")
            case "failed": return qsTrId("verificationFailed")
            case "restoring": return qsTrId("verificationRestoring")
            case "emoji": return qsTrId("verificationCompareEmoji")
            case "accept": return ""
            default: return qsTrId("verificationWaiting")
            }
        }
        visible: text.length > 0
    }

    ProgressBox {
        Layout.alignment: Qt.AlignHCenter
        visible: view.shows === "restoring" || view.shows === "waiting"
    }

    Flow {
        objectName: "verification_emoji"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignHCenter
        visible: view.shows === "emoji"
        spacing: Theme.spacingMedium

        Repeater {
            model: view.model ? view.model.emojis : []
            delegate: Column {
                required property var modelData
                width: Theme.sasEmojiCellWidth

                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.textSasEmoji
                    text: parent.modelData.emoji
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.textCaption
                    color: Theme.textSecondary
                    text: parent.modelData.name
                }
            }
        }
    }

    RowLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: Theme.spacingSmall
        visible: view.shows === "accept" || view.shows === "emoji"

        Button {
            objectName: "verification_no"
            flat: true
            enabled: !view.busy
            text: view.shows === "accept" ? qsTrId("verificationDecline")
                                               : qsTrId("verificationMismatch")
            onClicked: view.shows === "accept" ? view.model.decline() : view.model.mismatch()
        }
        Button {
            objectName: "verification_yes"
            highlighted: true
            enabled: !view.busy
            text: view.shows === "accept" ? qsTrId("verificationVerify")
                                               : qsTrId("verificationMatch")
            onClicked: view.shows === "accept" ? view.model.accept() : view.model.match()
        }
    }

    Button {
        objectName: "verification_retry"
        Layout.alignment: Qt.AlignHCenter
        flat: true
        visible: view.shows === "keysMissing"
        text: qsTrId("verificationTryAgain")
        onClicked: view.model.retry()
    }
}
