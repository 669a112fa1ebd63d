import QtQuick
import ZaviVari

// The card under a text message describing the page its link points to.
Item {
    id: card

    property string url: ""
    // What the homeserver described of the page (MessageDisplay.linkPreview).
    property linkPreview preview
    property color textColor: Theme.textPrimary
    property color linkColor: Theme.accent

    signal tapped()

    readonly property bool hasImage: preview.image !== ""
    readonly property bool wideImage: preview.wideImage

    implicitWidth: 320
    implicitHeight: box.height

    Rectangle {
        id: box
        width: card.width
        height: content.implicitHeight + 2 * Theme.spacingSmall
        radius: Theme.radiusSmall
        color: Theme.tint(card.textColor, Theme.TintFaint)

        Rectangle {
            width: Theme.quoteBarWidth
            height: parent.height
            color: card.linkColor
        }
        Column {
            id: content
            x: Theme.quoteBarWidth + Theme.spacingSmall
            y: Theme.spacingSmall
            width: parent.width - Theme.quoteBarWidth - 2 * Theme.spacingSmall
            spacing: Theme.spacingCompact
            Row {
                width: parent.width
                spacing: Theme.spacingSmall
                Column {
                    width: parent.width - (thumb.visible ? thumb.width + Theme.spacingSmall : 0)
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        font.weight: 600
                        font.pixelSize: Theme.textLabel
                        color: card.linkColor
                        text: card.preview.siteName
                    }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        font.weight: 600
                        font.pixelSize: Theme.textLabel
                        color: card.textColor
                        text: card.preview.title
                    }
                    Text {
                        width: parent.width
                        visible: text !== ""
                        elide: Text.ElideRight
                        maximumLineCount: 3
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.textLabel
                        color: card.textColor
                        text: card.preview.description
                    }
                }
                Image {
                    id: thumb
                    visible: card.hasImage && !card.wideImage
                    width: 64
                    height: 64
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    source: visible ? card.preview.image : ""
                }
            }
            Image {
                visible: card.hasImage && card.wideImage
                width: parent.width
                height: visible && sourceSize.width > 0 ? width * sourceSize.height / sourceSize.width : 0
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                source: visible ? card.preview.image : ""
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.tapped()
        }
    }
}
