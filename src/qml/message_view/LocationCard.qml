import QtQuick
import QtQuick.Controls
import ZaviVari

// A shared location in a bubble: a small map of the point (only its pin without a map
// session), the place's name, its coordinates and "View map", which opens the full map.
Rectangle {
    id: card
    objectName: "location_card_" + eventId

    property MessageDisplay display: null
    property string eventId: ""
    property messageLocationTile location
    property color textColor: Theme.textPrimary
    property real availableWidth: Theme.mapCardWidth
    property mapSessionRef noSession

    implicitWidth: Math.min(Theme.mapCardWidth, availableWidth)
    implicitHeight: column.implicitHeight + 2 * Theme.spacingLarge
    radius: Theme.radiusDialog
    color: Theme.card

    TapHandler {
        onTapped: if (card.display) card.display.openLocation(card.eventId)
    }

    Column {
        id: column
        x: Theme.spacingLarge
        y: Theme.spacingLarge
        width: card.width - 2 * Theme.spacingLarge
        spacing: Theme.spacingSmall

        MapTileView {
            width: parent.width
            height: Theme.mapCardHeight
            session: card.display ? card.display.mapSession() : card.noSession
            latitude: card.location.latitude
            longitude: card.location.longitude
            pinSize: Theme.mapPin
            AppIcon {
                anchors.centerIn: parent
                name: "location_on"
                size: Theme.mapPin
                color: Theme.accent
            }
        }
        Column {
            width: parent.width
            spacing: Theme.spacingXSmall
            Text {
                objectName: "location_name"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: Theme.textBody
                font.weight: Font.Medium
                color: card.textColor
                text: card.location.name
            }
            Text {
                objectName: "location_coordinates"
                width: parent.width
                textFormat: Text.PlainText
                font.pixelSize: Theme.textSmall
                color: card.textColor
                text: card.location.coordinates
            }
        }
        Button {
            objectName: "location_card_view_map"
            flat: true
            onClicked: if (card.display) card.display.openLocation(card.eventId)
            contentItem: Row {
                spacing: Theme.spacingSmall
                AppIcon {
                    name: "map"
                    size: Theme.iconSmall
                    color: card.textColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.textBody
                    color: card.textColor
                    text: qsTrId("locationViewMap")
                }
            }
        }
    }
}
