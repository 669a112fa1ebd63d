#pragma once

#include <QString>

#include <optional>

namespace zv {

// The message type of a shared location.
inline const QString locationMessageType = QStringLiteral("m.location");

// A point on the earth in degrees (WGS 84).
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const GeoPoint &) const = default;
};

// Latitude within ±90, longitude within ±180, both finite.
bool isValidGeoPoint(const GeoPoint &point);

// The point of a "geo:" URI: its path up to the first ";" split at ",", exactly two
// decimal numbers, in range. None for anything else (another scheme, one number, an
// altitude, latitude 91, "nan").
std::optional<GeoPoint> parseGeoUri(const QString &uri);

// The shortest decimal text that reads back to the same number, with at least one digit
// after the point: 13.7563309, 100.0.
QString shortestDecimal(double value);

// "geo:<lat>,<lon>", with ";u=<metres>" when the uncertainty is known.
QString geoUri(const GeoPoint &point, std::optional<double> uncertaintyMetres = std::nullopt);

// "<lat>,<lon>" in shortest decimals, as copied and handed to a maps application.
QString coordinatesForCopy(const GeoPoint &point);
// "geo:<lat>,<lon>?q=<lat>,<lon>", what a maps application opens.
QString mapsAppUri(const GeoPoint &point);
// Latitude and longitude with 5 decimals, joined by ", ".
QString coordinatesText(const GeoPoint &point);

// The great-circle distance in metres by the haversine formula, on a sphere of the
// equatorial radius.
double distanceMetres(const GeoPoint &from, const GeoPoint &to);
// "1.0 km from you" from 1000 m on, else "999 m from you". The metres are rounded before
// the unit is chosen, so 999.5 m reads "1.0 km" rather than "1000 m".
QString distanceText(double metres);

} // namespace zv
