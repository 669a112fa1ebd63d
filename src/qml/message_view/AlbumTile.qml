import QtQuick

// The grid of two to ten pictures sent together.
Item {
    id: album

    property var layout: ({})
    property var badgeData: null
    property color textColor: "black"
    property color badgeColor: "gray"
    property var colors: ({})
    property string albumOfText: ""
    // The album's events (event JSON maps), in the order of the grid's cells.
    property var events: []
    // Made once per picture, when set, with eventId, eventKey, status ("error", "sending",
    // "sent" or "synced") and kind ("image" or "video"); the picture goes into its contentItem.
    property Component eventWrapper: null

    signal failedTapped()
    signal itemTapped(string eventId)

    readonly property real gridWidth: layout && layout.width ? layout.width : 0
    readonly property real gridHeight: layout && layout.height ? layout.height : 0

    function eventOf(eventId) {
        for (let i = 0; i < events.length; ++i) {
            if (events[i] && events[i].event_id === eventId)
                return events[i]
        }
        return null
    }
    // A local echo keeps its transaction id as its key after the server gave it an event id.
    function eventKeyOf(event, eventId) {
        const txn = event && event.unsigned ? event.unsigned.transaction_id : undefined
        return typeof txn === "string" && txn !== "" ? txn : eventId
    }
    function statusOf(event, cellData) {
        const code = event ? event.status : undefined
        if (code === -2 || cellData.failed)
            return "error"
        if (code === -1 || cellData.sending)
            return "sending"
        return code === 0 ? "sent" : "synced"
    }

    implicitWidth: gridWidth
    implicitHeight: gridHeight + (caption.visible ? caption.implicitHeight + 6 : 0) + badge.implicitHeight + 10
    Accessible.name: albumOfText

    Item {
        id: grid
        width: album.gridWidth
        height: album.gridHeight
        clip: true
        Repeater {
            model: album.layout && album.layout.cells ? album.layout.cells : []
            delegate: Item {
                id: cell
                required property var modelData
                x: modelData.x
                y: modelData.y
                width: modelData.width
                height: modelData.height

                // Inside the host's wrapper, when there is one, the picture answers the
                // gestures as its own event rather than as the album's.
                Component.onCompleted: {
                    if (!album.eventWrapper)
                        return
                    const event = album.eventOf(modelData.eventId)
                    const wrapper = album.eventWrapper.createObject(cell, {
                        width: cell.width,
                        eventId: modelData.eventId,
                        eventKey: album.eventKeyOf(event, modelData.eventId),
                        status: album.statusOf(event, modelData),
                        kind: modelData.video ? "video" : "image"
                    })
                    if (wrapper)
                        picture.parent = wrapper.contentItem
                }

                Rectangle {
                    id: picture
                    objectName: "album_tile_" + cell.modelData.eventId
                    width: cell.width
                    height: cell.height
                    color: album.colors.backgroundAlt || "#dddddd"
                    clip: true
                    Image {
                        anchors.fill: parent
                        visible: cellPhoto.status !== Image.Ready
                        asynchronous: true
                        sourceSize: Qt.size(32, 32)
                        source: cell.modelData.blurhash
                                ? "image://blurhash/" + encodeURIComponent(cell.modelData.blurhash) : ""
                    }
                    Image {
                        id: cellPhoto
                        anchors.fill: parent
                        asynchronous: true
                        fillMode: Image.PreserveAspectCrop
                        source: cell.modelData.source || ""
                    }
                    Rectangle {
                        visible: !!cell.modelData.video && !cell.modelData.sending
                        objectName: "video_play_glyph"
                        anchors.centerIn: parent
                        width: 40
                        height: 40
                        radius: 20
                        color: Qt.rgba(0, 0, 0, 0.6)
                        Text { anchors.centerIn: parent; color: "white"; text: "▶" }
                    }
                    Rectangle {
                        visible: !!cell.modelData.sending
                        anchors.fill: parent
                        color: Qt.rgba(0, 0, 0, 66 / 255)
                    }
                    Text {
                        visible: !!cell.modelData.failed
                        anchors.centerIn: parent
                        color: album.colors.error || "red"
                        font.pixelSize: 24
                        text: "⚠"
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
        anchors.topMargin: 6
        x: 10
        width: album.gridWidth - 20
        wrapMode: Text.Wrap
        color: album.textColor
        font.pixelSize: 15
        text: album.layout && album.layout.caption ? album.layout.caption : ""
    }
    MessageTimeBadge {
        id: badge
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        badgeData: album.badgeData || ({})
        color: album.badgeColor
        onFailedTapped: album.failedTapped()
    }
}
