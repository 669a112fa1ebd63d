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

    signal failedTapped()
    signal itemTapped(string eventId)

    readonly property real gridWidth: layout && layout.width ? layout.width : 0
    readonly property real gridHeight: layout && layout.height ? layout.height : 0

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
            delegate: Rectangle {
                required property var modelData
                objectName: "album_tile_" + modelData.eventId
                x: modelData.x
                y: modelData.y
                width: modelData.width
                height: modelData.height
                color: album.colors.backgroundAlt || "#dddddd"
                clip: true
                Image {
                    anchors.fill: parent
                    visible: cellPhoto.status !== Image.Ready
                    asynchronous: true
                    sourceSize: Qt.size(32, 32)
                    source: parent.modelData.blurhash
                            ? "image://blurhash/" + encodeURIComponent(parent.modelData.blurhash) : ""
                }
                Image {
                    id: cellPhoto
                    anchors.fill: parent
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    source: parent.modelData.source || ""
                }
                Rectangle {
                    visible: !!parent.modelData.video && !parent.modelData.sending
                    objectName: "video_play_glyph"
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    radius: 20
                    color: Qt.rgba(0, 0, 0, 0.6)
                    Text { anchors.centerIn: parent; color: "white"; text: "▶" }
                }
                Rectangle {
                    visible: !!parent.modelData.sending
                    anchors.fill: parent
                    color: Qt.rgba(0, 0, 0, 66 / 255)
                }
                Text {
                    visible: !!parent.modelData.failed
                    anchors.centerIn: parent
                    color: album.colors.error || "red"
                    font.pixelSize: 24
                    text: "⚠"
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !parent.modelData.sending
                    onClicked: album.itemTapped(parent.modelData.eventId)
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
