import QtQuick
import QtQuick.Controls
import ZaviVari

// The preview of one photo or video of a case report: the picture, or the play mark and the
// file name; an overlay once it was sent or failed; and the remove button, enabled while the
// case is not being sent. Its keys carry its index in the report's whole list of files.
Rectangle {
    id: tile
    objectName: "case_attachment_" + attachment.index

    required property caseAttachment attachment
    // Enables the remove button; the form withholds it once the case is being sent.
    property bool removable: true
    property int fillMode: Image.PreserveAspectCrop

    signal removeRequested(string id)

    radius: Theme.radiusLarge
    clip: true
    color: Theme.attachmentBackdrop

    Image {
        anchors.fill: parent
        visible: tile.attachment.image
        fillMode: tile.fillMode
        asynchronous: true
        source: tile.attachment.image && tile.attachment.path !== ""
                ? "file:" + tile.attachment.path : ""
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 2 * Theme.spacingSmall
        visible: !tile.attachment.image
        spacing: Theme.spacingTiny
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "play_arrow"
            size: Theme.iconLarge
            color: Theme.onAccent
        }
        Label {
            objectName: "case_attachment_name"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            color: Theme.onAccent
            text: tile.attachment.fileName
        }
    }

    Rectangle {
        objectName: "case_attachment_overlay"
        anchors.fill: parent
        visible: tile.attachment.sent || tile.attachment.failed
        // "Failed to send", then why (a file above the server's limit, the server's error).
        readonly property string failedTip: !tile.attachment.failed ? ""
            : tile.attachment.failureText === "" ? qsTrId("caseAttachmentFailed")
            : qsTrId("caseAttachmentFailed") + "\n" + tile.attachment.failureText
        color: tile.attachment.failed ? Theme.failedScrim : Theme.sentScrim
        AppIcon {
            anchors.centerIn: parent
            name: tile.attachment.failed ? "error_outline" : "check"
            size: Theme.progressIndicatorSize
            color: Theme.onAccent
        }
        HoverHandler { id: overlayHover }
        ToolTip.visible: failedTip !== "" && overlayHover.hovered
        ToolTip.text: failedTip
    }

    RoundButton {
        objectName: "case_attachment_remove_" + tile.attachment.index
        enabled: tile.removable
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Theme.spacingCompact
        padding: Theme.spacingTiny
        flat: true
        background: Rectangle {
            radius: width / 2
            color: Theme.mediaScrim
        }
        contentItem: AppIcon {
            name: "close"
            size: Theme.iconSmall
            color: Theme.onAccent
        }
        ToolTip.visible: hovered
        ToolTip.text: qsTrId("caseAttachmentRemove")
        onClicked: tile.removeRequested(tile.attachment.id)
    }
}
