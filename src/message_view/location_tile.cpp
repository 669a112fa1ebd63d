#include "message_view/location_tile.h"

#include "media/geo_location.h"

#include <QUrl>

namespace zv {

namespace {

// A body such as the geo URI itself is no name.
bool isUriWithScheme(const QString &text) {
    if (text.contains(QLatin1Char(' '))) {
        return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

} // namespace

std::optional<MessageLocationTile> locationTile(const QJsonObject &content) {
    const std::optional<GeoPoint> point =
        parseGeoUri(content.value(QStringLiteral("geo_uri")).toString());
    if (!point) {
        return std::nullopt;
    }
    MessageLocationTile tile;
    tile.latitude = point->latitude;
    tile.longitude = point->longitude;
    tile.coordinates = coordinatesText(*point);
    const QJsonValue description =
        content.value(QStringLiteral("m.location")).toObject().value(QStringLiteral("description"));
    if (description.isString()) {
        tile.name = description.toString().trimmed();
    }
    if (tile.name.isEmpty()) {
        const QString body = content.value(QStringLiteral("body")).toString().trimmed();
        if (!isUriWithScheme(body)) {
            tile.name = body;
        }
    }
    if (tile.name.isEmpty()) {
        tile.name = qtTrId("locationTitle");
    }
    return tile;
}

} // namespace zv
