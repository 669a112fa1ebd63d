pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// A picture or sticker, loaded from the homeserver through the "mxc" image provider, on a
// placeholder while it loads, with the sending overlay. The time badge sits over the picture,
// or, under a captioned one, at the end of the caption's last line.
Item {
    id: tile

    // For the caption's links.
    property MessageDisplay display: null
    property string eventId: ""
    property color badgeColor: Theme.textSecondary
    property color linkColor: Theme.accent

    // The picture's tile (MessageDisplay.item's imageTile).
    property messageImageTile image
    property bool sticker: false
    property real availableWidth: 256
    // The time badge (MessageDisplay.item's badge); a sticker has none.
    property messageBadge badgeData
    property color textColor: Theme.textPrimary

    signal failedTapped()
    signal tapped()

    // A tile without a size (as built alone) takes the default one.
    readonly property real baseWidth: image.width > 0 ? image.width : (sticker ? 128 : 256)
    readonly property real baseHeight: image.height > 0 ? image.height : baseWidth
    readonly property string caption: image.caption
    readonly property real shownWidth: {
        let w = Math.min(baseWidth, availableWidth)
        if (caption !== "")
            w = Math.max(w, Math.min(200, availableWidth))
        return w
    }
    readonly property real shownHeight: caption !== "" ? baseHeight * Math.min(baseWidth, availableWidth) / baseWidth
                                                       : baseHeight * shownWidth / baseWidth
    readonly property bool cover: caption !== "" || image.cover
    readonly property bool sending: image.sending

    implicitWidth: shownWidth
    implicitHeight: picture.height + (captionView.visible ? captionView.implicitHeight : 0)

    Rectangle {
        id: picture
        width: tile.shownWidth
        height: tile.shownHeight
        color: tile.sticker ? "transparent" : Theme.backgroundAlt
        border.width: tile.caption === "" && !tile.sticker ? 1 : 0
        border.color: Theme.divider
        clip: true
        // The full-window viewer draws it while it shows it.
        opacity: hero.held ? 0 : 1

        HeroTag {
            id: hero
            anchors.fill: parent
            tag: tile.sticker ? "" : tile.eventId
        }

        // The sender's blurhash while the picture loads (not for stickers), until the
        // picture has faded in over it.
        Image {
            objectName: "mxc_image_loading"
            anchors.fill: parent
            visible: !tile.sticker && photo.opacity < 1
                     && localPreview.status !== Image.Ready
            asynchronous: true
            smooth: true
            // The placeholder is decoded at the picture's ratio.
            sourceSize.width: tile.shownWidth
            sourceSize.height: tile.shownHeight
            source: !tile.sticker && tile.image.blurhash !== ""
                    ? "image://blurhash/" + encodeURIComponent(tile.image.blurhash) : ""
        }
        // A picture the app holds in memory is there as soon as it is asked for, and is
        // shown at once; one that had to be loaded fades in.
        Image {
            id: photo
            objectName: "mxc_image_frame"
            // The picture was not at hand when asked for.
            property bool fadesIn: false
            anchors.fill: parent
            visible: !localPreview.shown
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity {
                enabled: photo.fadesIn
                NumberAnimation { duration: AnimatedViews.duration(Theme.durationShort) }
            }
            onSourceChanged: fadesIn = false
            onStatusChanged: {
                if (status === Image.Loading)
                    fadesIn = true
            }
            asynchronous: true
            fillMode: tile.cover ? Image.PreserveAspectCrop : Image.PreserveAspectFit
            source: tile.image.source
            sourceSize.width: tile.shownWidth
        }
        // A picture that cannot be decoded: the broken-image icon on the tile's box.
        Rectangle {
            objectName: "image_error_view"
            anchors.fill: parent
            visible: photo.status === Image.Error && !localPreview.shown
            color: Theme.backgroundAlt
            AppIcon {
                objectName: "image_error_icon"
                anchors.centerIn: parent
                name: "broken_image"
                size: Math.min(tile.shownHeight, Theme.brokenImageIconSize)
                color: Theme.textSecondary
            }
        }
        // Until the server has the file: the sender's own copy, read from the send's cache.
        // A copy that cannot be read or decoded leaves the picture above.
        Image {
            id: localPreview
            objectName: "pending_local_preview"
            readonly property bool shown: tile.image.localSource !== "" && status !== Image.Error
            anchors.fill: parent
            visible: shown
            asynchronous: true
            fillMode: tile.cover ? Image.PreserveAspectCrop : Image.PreserveAspectFit
            source: tile.image.localSource
            sourceSize.width: tile.shownWidth
        }
        MediaSendingOverlay {
            anchors.fill: parent
            sending: tile.sending
            compressing: tile.image.compressing
        }
        // Over a picture without a caption, and above the picture's tap area: a failed
        // picture is tapped here. A captioned one has its badge in the caption only.
        BoundLoader {
            active: !tile.sticker && tile.caption === ""
            z: 1
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.spacingCompact
            sourceComponent: Rectangle {
                implicitWidth: Math.max(1, Math.min(overlayBadge.implicitWidth
                                                    + 2 * Theme.spacingCompact,
                                                    tile.shownWidth - 2 * Theme.spacingCompact))
                implicitHeight: overlayBadge.implicitHeight + 2 * Theme.spacingTiny
                radius: height / 2
                color: Theme.mediaScrim
                clip: true
                MessageTimeBadge {
                    id: overlayBadge
                    anchors.centerIn: parent
                    badgeData: tile.badgeData
                    color: Theme.onAccent
                    onFailedTapped: tile.failedTapped()
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: !tile.sending
            onClicked: tile.tapped()
        }
    }
    FormattedMessageView {
        id: captionView
        objectName: "image_caption"
        visible: tile.caption !== ""
        anchors.top: picture.bottom
        width: tile.shownWidth
        maxWidth: tile.shownWidth
        display: tile.display
        eventId: tile.eventId
        richText: tile.image.captionText
        badgeShown: true
        badgeData: tile.badgeData
        badgeColor: tile.badgeColor
        linkColor: tile.linkColor
        onFailedTapped: tile.failedTapped()
    }
}
