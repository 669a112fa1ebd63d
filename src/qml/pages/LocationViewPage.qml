pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import ZaviVari

// The full map of a shared location: the map above a panel with the coordinates, the
// distance from the user once known, "My position", "Open in maps app" and "Copy coordinates".
// Escape closes it.
Popup {
    id: page
    objectName: "location_view_page"

    property LocationViewController view


    property mapSessionRef noSession

    signal messageShown(string text)

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape

    onClosed: if (view) view.close()

    Connections {
        target: page.view
        function onMessageShown(text: string) { page.messageShown(text) }
        function onMapMoveRequested(latitude: real, longitude: real, zoom: int) {
            map.moveTo(latitude, longitude, zoom)
        }
    }

    background: Rectangle { color: Theme.background }

    SheetHeader {
        id: header
        width: parent.width
        title: page.view ? page.view.title : ""
        showBackButton: true
        onBackRequested: page.close()
    }

    MapTileView {
        id: map
        objectName: "location_view_map"
        anchors.top: header.bottom
        anchors.bottom: panel.top
        width: parent.width
        session: page.view ? page.view.mapSession : page.noSession
        latitude: page.view ? page.view.latitude : 0
        longitude: page.view ? page.view.longitude : 0
        interactive: true
        onUnavailable: if (page.view) page.view.mapReady = true
        AppIcon {
            anchors.centerIn: parent
            name: "location_on"
            size: Theme.mapPinLarge
            color: Theme.primary
        }
    }
    Connections {
        target: map.mapState
        function onStateChanged() {
            if (map.mapState.loaded && page.view)
                page.view.mapReady = true
        }
    }

    Column {
        id: panel
        anchors.bottom: parent.bottom
        width: parent.width
        padding: Theme.spacingLarge
        spacing: Theme.spacingSmall

        Text {
            objectName: "location_view_coordinates"
            textFormat: Text.PlainText
            font.pixelSize: Theme.textBody
            color: Theme.textPrimary
            text: page.view ? page.view.coordinatesText : ""
        }
        Text {
            objectName: "location_view_distance"
            visible: text !== ""
            textFormat: Text.PlainText
            font.pixelSize: Theme.textSmall
            color: Theme.textSecondary
            text: page.view ? page.view.distanceText : ""
        }
        Row {
            spacing: Theme.spacingSmall
            Button {
                objectName: "location_view_my_position"
                enabled: page.view ? !page.view.locating : false
                text: qsTrId("locationMyPosition")
                onClicked: page.view.locateMe()
            }
            Button {
                objectName: "location_view_open_maps"
                text: qsTrId("locationOpenInMaps")
                onClicked: page.view.openInMapsApp()
            }
            Button {
                objectName: "location_view_copy"
                text: qsTrId("locationCopyCoordinates")
                onClicked: page.view.copyCoordinates()
            }
        }
    }
}
