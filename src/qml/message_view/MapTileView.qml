pragma ComponentBehavior: Bound

import QtQuick
import ZaviVari

// The company's map tiles around a point. Its fallback content (the children) covers the map
// until every tile shows, and stays alone without a session or once anything failed.
Item {
    id: view

    property mapSessionRef session
    property real latitude: 0
    property real longitude: 0
    property bool interactive: false
    // The picked point follows the map's centre: a pin fixed at the centre, and centreMoved
    // after every drag. Otherwise a pin marks the point itself.
    property bool followsCentre: false
    property int pinSize: Theme.mapPinLarge
    readonly property MapViewState mapState: viewState
    default property alias fallback: fallbackHolder.data

    signal centreMoved(real latitude, real longitude)
    signal unavailable()

    clip: true

    function moveTo(latitude: real, longitude: real, zoom: int) {
        viewState.moveTo(latitude, longitude, zoom)
    }

    MapViewState {
        id: viewState
        session: view.session
        dark: Theme.dark
        viewSize: Qt.size(view.width, view.height)
        onCentreMoved: (latitude, longitude) => view.centreMoved(latitude, longitude)
        onUnavailable: view.unavailable()
    }
    // A new point centres the map on it (the picked point that follows a drag is already the
    // centre).
    function centreOnPoint() {
        viewState.moveTo(view.latitude, view.longitude, -1)
        if (!view.followsCentre)
            viewState.setMarker(view.latitude, view.longitude)
    }
    Component.onCompleted: centreOnPoint()
    onLatitudeChanged: centreOnPoint()
    onLongitudeChanged: centreOnPoint()

    Item {
        id: tileLayer
        objectName: "map_tiles"
        anchors.fill: parent
        visible: viewState.showMap

        Repeater {
            model: viewState.tiles
            delegate: Image {
                id: tile
                required property mapTileItem modelData
                x: modelData.x
                y: modelData.y
                width: viewState.tileSize
                height: viewState.tileSize
                source: modelData.url
                asynchronous: true
                function report() {
                    if (status === Image.Ready)
                        viewState.tileShown(modelData.key)
                    else if (status === Image.Error)
                        viewState.tileFailed(modelData.key)
                }
                Component.onCompleted: {
                    viewState.tileBuilt(modelData.key)
                    report()
                }
                Component.onDestruction: if (viewState) viewState.tileRemoved(modelData.key)
                onStatusChanged: report()
            }
        }

        AppIcon {
            name: "location_on"
            size: view.pinSize
            color: Theme.primary
            visible: viewState.loaded
            x: (view.followsCentre ? view.width / 2 : viewState.markerPosition.x) - width / 2
            y: (view.followsCentre ? view.height / 2 : viewState.markerPosition.y) - height
        }

        Text {
            objectName: "map_attribution"
            visible: viewState.loaded
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.spacingXSmall
            textFormat: Text.PlainText
            font.pixelSize: Theme.textTiny
            color: Theme.textSecondary
            text: viewState.attribution
        }
    }

    DragHandler {
        id: drag
        enabled: view.interactive && viewState.showMap
        target: null
        property point last: Qt.point(0, 0)
        onActiveChanged: last = Qt.point(0, 0)
        onTranslationChanged: {
            viewState.panBy(translation.x - last.x, translation.y - last.y)
            last = translation
        }
    }
    WheelHandler {
        enabled: view.interactive && viewState.showMap
        target: null
        onWheel: (event) => viewState.zoomBy(event.angleDelta.y > 0 ? 1 : -1)
    }

    Rectangle {
        id: fallbackHolder
        objectName: "map_fallback"
        anchors.fill: parent
        color: Theme.card
        visible: !viewState.showMap || !viewState.loaded
    }
}
