import QtQuick
import QtQuick.Controls
import ZaviVari

// The signed-in user on a white card: the avatar on the card's top edge, the name, "@" and
// the username, and the QR code of the profile link.
Item {
    id: card
    objectName: "my_qr_card"

    required property AvatarHelper avatarHelper
    property string displayName: ""
    property string username: ""
    property string qrImageUrl: ""
    property string avatarUrl: ""
    // The code's side for the card's width (MyQrCodeController.qrSideFor).
    required property real qrSide
    readonly property int avatarSize: 64

    implicitHeight: Theme.qrCardBand + paperCard.height

    Rectangle {
        id: paperCard
        y: Theme.qrCardBand
        width: card.width
        height: column.implicitHeight + Theme.qrCardTopPadding + Theme.spacingXLarge
        radius: Theme.qrCardRadius
        color: Theme.paper

        Column {
            id: column
            x: Theme.spacingXLarge
            y: Theme.qrCardTopPadding
            width: Math.max(0, paperCard.width - 2 * Theme.spacingXLarge)
            spacing: 0

            Label {
                objectName: "my_qr_name"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: Theme.textTitle
                color: Theme.qrCardInk
                text: card.displayName
            }
            Item { width: 1; height: Theme.spacingTiny }
            Label {
                objectName: "my_qr_username"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.weight: 600
                color: Theme.qrCardInk
                text: "@" + card.username
            }
            Item { width: 1; height: Theme.spacingLarge }
            Image {
                objectName: "my_qr_code"
                anchors.horizontalCenter: parent.horizontalCenter
                width: card.qrSide
                height: card.qrSide
                sourceSize.width: card.qrSide
                sourceSize.height: card.qrSide
                fillMode: Image.PreserveAspectFit
                smooth: false
                source: card.qrImageUrl
            }
        }
    }

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        y: Theme.qrCardBand - height / 2
        width: card.avatarSize + 2 * Theme.spacingXSmall
        height: width
        radius: width / 2
        color: Theme.paper

        Avatar {
            anchors.centerIn: parent
            helper: card.avatarHelper
            size: card.avatarSize
            name: card.displayName
            uri: card.avatarUrl
        }
    }
}
