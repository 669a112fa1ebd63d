/*
 * Converts shared locations between "geo:" URIs, coordinates and the texts shown to the user, and
 * measures the distance between two points. Parsing rejects doubtful input instead of repairing
 * it, so a point from parseGeoUri is finite and in range. The writing functions do not check their
 * points again. Text meant for other programs goes through shortestDecimal to keep full precision,
 * while coordinatesText rounds for display.
 */
#include "media/geo_location.h"

#include <QLocale>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <numbers>

namespace zv {

namespace {

constexpr double earthRadiusMetres = 6378137.0;

std::optional<double> readDecimal(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    // The C locale makes the point the decimal separator whatever the user's language. The parser
    // also accepts "nan" and "inf", hence the finiteness test.
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

} // namespace

bool isValidGeoPoint(const GeoPoint &point) {
    return std::isfinite(point.latitude) && std::isfinite(point.longitude) &&
           std::abs(point.latitude) <= 90.0 && std::abs(point.longitude) <= 180.0;
}

std::optional<GeoPoint> parseGeoUri(const QString &uri) {
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("geo")) {
        return std::nullopt;
    }
    // Percent escapes are decoded before splitting, so "%2C" also separates the numbers.
    // "geo:13.75,100.5;u=35" has the path "13.75,100.5;u=35", which is cut to "13.75,100.5" and
    // gives two pieces.
    const QString path = url.path(QUrl::FullyDecoded).section(QLatin1Char(';'), 0, 0);
    const QStringList pieces = path.split(QLatin1Char(','));
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const std::optional<double> latitude = readDecimal(pieces[0]);
    const std::optional<double> longitude = readDecimal(pieces[1]);
    if (!latitude || !longitude) {
        return std::nullopt;
    }
    const GeoPoint point{*latitude, *longitude};
    if (!isValidGeoPoint(point)) {
        return std::nullopt;
    }
    return point;
}

QString shortestDecimal(double value) {
    // The 'f' format avoids exponents: 0.0000001 is written out in full instead of as 1e-07.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString geoUri(const GeoPoint &point, std::optional<double> uncertaintyMetres) {
    QString uri = QStringLiteral("geo:") + shortestDecimal(point.latitude) + QLatin1Char(',') +
                  shortestDecimal(point.longitude);
    if (uncertaintyMetres) {
        uri += QStringLiteral(";u=") + shortestDecimal(*uncertaintyMetres);
    }
    return uri;
}

QString coordinatesForCopy(const GeoPoint &point) {
    return shortestDecimal(point.latitude) + QLatin1Char(',') + shortestDecimal(point.longitude);
}

QString mapsAppUri(const GeoPoint &point) {
    const QString pair = coordinatesForCopy(point);
    return QStringLiteral("geo:") + pair + QStringLiteral("?q=") + pair;
}

// Five decimals are about 1.1 m of latitude. Reading this text back would lose precision, so
// copying uses coordinatesForCopy.
QString coordinatesText(const GeoPoint &point) {
    return QString::number(point.latitude, 'f', 5) + QStringLiteral(", ") +
           QString::number(point.longitude, 'f', 5);
}

// From (0, 0) to (0, 90), a is 0.5 and c is π/2, giving about 10,018,754 m. The date line needs no
// special case: from 179 to -179 dLon is -358, and the squared sine of its half equals that for 2
// degrees.
double distanceMetres(const GeoPoint &from, const GeoPoint &to) {
    const double dLat = radians(to.latitude - from.latitude);
    const double dLon = radians(to.longitude - from.longitude);
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(radians(from.latitude)) * std::cos(radians(to.latitude)) *
                         std::sin(dLon / 2) * std::sin(dLon / 2);
    const double c = 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
    return earthRadiusMetres * c;
}

QString distanceText(double metres) {
    const double whole = std::round(metres);
    // The rounded value picks the unit, but the kilometres come from the unrounded one: 999.6 m
    // gives 0.9996, printed as 1.0.
    if (whole >= 1000) {
        //: The distance to a shared location in km; %1 has one decimal.
        return qtTrId("locationKmFromYou").arg(QString::number(metres / 1000.0, 'f', 1));
    }
    //: The distance to a shared location in whole metres.
    return qtTrId("locationMFromYou").arg(QString::number(qint64(whole)));
}

} // namespace zv
