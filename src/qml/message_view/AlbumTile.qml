pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// The grid of two to ten pictures sent together.
Item {
    id: album

    property albumGrid layout
    // The time badge (MessageDisplay.item's badge).
    property messageBadge badgeData
    property color textColor: Theme.textPrimary
    property color badgeColor: Theme.textSecondary
    property string albumOfText: ""
    // Made once per picture, when set, with its eventId; the picture goes into its
    // contentItem.
    property Component eventWrapper: null
    // The pictures' view keys start with it; a case's grid has no time badge of its own.
    property string cellKeyPrefix: "album_tile_"
    property bool badgeShown: true

    signal failedTapped()
    signal itemTapped(string eventId)

    implicitWidth: layout.width
    implicitHeight: layout.height + (caption.visible ? caption.implicitHeight + 6 : 0)
                    + (badge.visible ? badge.implicitHeight + 10 : 0)
    Accessible.name: albumOfText

    Item {
        id: grid
        width: album.layout.width
        height: album.layout.height
        clip: true
        Repeater {
            model: album.layout.cells
            delegate: Item {
                id: cell
                required property albumCell modelData
                x: modelData.x
                y: modelData.y
                width: modelData.width
                height: modelData.height

                // Inside the host's wrapper, when there is one, the picture answers the
                // gestures as its own event rather than as the album's.
                Component.onCompleted: {
                    if (!album.eventWrapper)
                        return
                    const wrapper = album.eventWrapper.createObject(cell, {
                        width: cell.width,
                        eventId: modelData.eventId
                    })
                    if (wrapper)
                        picture.parent = wrapper.contentItem
                }

                Rectangle {
                    id: picture
                    objectName: album.cellKeyPrefix + cell.modelData.eventId
                    width: cell.width
                    height: cell.height
                    color: Theme.backgroundAlt
                    clip: true
                    // The full-window viewer draws it while it shows it.
                    opacity: cellHero.held ? 0 : 1
                    HeroTag {
                        id: cellHero
                        anchors.fill: parent
                        tag: cell.modelData.eventId
                    }
                    Image {
                        anchors.fill: parent
                        visible: cellPhoto.status !== Image.Ready && cellLocal.status !== Image.Ready
                        asynchronous: true
                        sourceSize.width: cell.width
                        sourceSize.height: cell.height
                        source: cell.modelData.blurhash !== ""
                                ? "image://blurhash/" + encodeURIComponent(cell.modelData.blurhash)
                                : ""
                    }
                    Image {
                        id: cellPhoto
                        anchors.fill: parent
                        visible: !cellLocal.shown
                        asynchronous: true
                        fillMode: cell.modelData.contain ? Image.PreserveAspectFit
                                                        : Image.PreserveAspectCrop
                        source: cell.modelData.source
                    }
                    Image {
                        id: cellLocal
                        objectName: "pending_local_preview"
                        readonly property bool shown: cell.modelData.localSource !== ""
                                                      && status !== Image.Error
                        anchors.fill: parent
                        visible: shown
                        asynchronous: true
                        fillMode: cell.modelData.contain ? Image.PreserveAspectFit
                                                        : Image.PreserveAspectCrop
                        source: cell.modelData.localSource
                        sourceSize.width: cell.width
                    }
                    Rectangle {
                        visible: cell.modelData.video && !cell.modelData.sending
                        objectName: "video_play_glyph"
                        anchors.centerIn: parent
                        width: 40
                        height: 40
                        radius: width / 2
                        color: Theme.mediaScrim
                        AppIcon {
                            anchors.centerIn: parent
                            color: Theme.onAccent
                            name: "play_arrow"
                        }
                    }
                    MediaSendingOverlay {
                        anchors.fill: parent
                        sending: cell.modelData.sending
                        compressing: cell.modelData.compressing
                    }
                    AppIcon {
                        visible: cell.modelData.failed
                        anchors.centerIn: parent
                        color: Theme.error
                        size: Theme.iconStandard
                        name: "error_outline"
                    }
                    // A handler, not a MouseArea: it lets the press on to the wrapper around
                    // the picture, which needs it for a long press or a double tap.
                    TapHandler {
                        enabled: !cell.modelData.sending
                        onTapped: album.itemTapped(cell.modelData.eventId)
                    }
                }
            }
        }
    }
    Text {
        id: caption
        visible: text !== ""
        anchors.top: grid.bottom
        anchors.topMargin: Theme.spacingCompact
        x: Theme.spacingRelaxed
        width: album.layout.width - 2 * Theme.spacingRelaxed
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: album.textColor
        font.pixelSize: Theme.textMessage
        text: album.layout.caption
    }
    MessageTimeBadge {
        id: badge
        visible: album.badgeShown
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingRelaxed
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingCompact
        badgeData: album.badgeData
        color: album.badgeColor
        onFailedTapped: album.failedTapped()
    }
}
