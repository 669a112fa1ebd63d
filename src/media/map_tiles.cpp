#include "media/map_tiles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zv::map_tiles {

namespace {

double worldSize(int zoom) {
    return double(tileSize) * std::ldexp(1.0, zoom);
}

} // namespace

int clampZoom(int zoom) {
    return std::clamp(zoom, minZoom, maxZoom);
}

QPointF worldPixel(const GeoPoint &point, int zoom) {
    const double size = worldSize(zoom);
    const double latitude = std::clamp(point.latitude, -maxLatitude, maxLatitude);
    const double x = (point.longitude + 180.0) / 360.0 * size;
    const double sinLat = std::sin(latitude * std::numbers::pi / 180.0);
    const double y = (0.5 - std::log((1 + sinLat) / (1 - sinLat)) / (4 * std::numbers::pi)) * size;
    return {x, y};
}

GeoPoint pointAt(QPointF pixel, int zoom) {
    const double size = worldSize(zoom);
    double x = std::fmod(pixel.x(), size);
    if (x < 0) {
        x += size;
    }
    const double y = std::clamp(pixel.y(), 0.0, size);
    const double longitude = x / size * 360.0 - 180.0;
    const double n = std::numbers::pi - 2 * std::numbers::pi * y / size;
    const double latitude = 180.0 / std::numbers::pi * std::atan(std::sinh(n));
    return {latitude, longitude};
}

QList<Tile> tilesCovering(const GeoPoint &centre, int zoom, QSizeF viewSize) {
    QList<Tile> tiles;
    if (viewSize.width() <= 0 || viewSize.height() <= 0) {
        return tiles;
    }
    const QPointF middle = worldPixel(centre, zoom);
    const QPointF topLeft(middle.x() - viewSize.width() / 2, middle.y() - viewSize.height() / 2);
    const int count = 1 << zoom;
    const int firstColumn = int(std::floor(topLeft.x() / tileSize));
    const int lastColumn = int(std::floor((topLeft.x() + viewSize.width() - 1e-9) / tileSize));
    const int firstRow = std::max(0, int(std::floor(topLeft.y() / tileSize)));
    const int lastRow =
        std::min(count - 1, int(std::floor((topLeft.y() + viewSize.height() - 1e-9) / tileSize)));
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            Tile tile;
            tile.zoom = zoom;
            tile.x = ((column % count) + count) % count;
            tile.y = row;
            tile.position = QPointF(column * double(tileSize) - topLeft.x(),
                                    row * double(tileSize) - topLeft.y());
            tiles.append(tile);
        }
    }
    return tiles;
}

QString tileUrl(const QString &urlTemplate, const Tile &tile) {
    QString url = urlTemplate;
    url.replace(QStringLiteral("{z}"), QString::number(tile.zoom));
    url.replace(QStringLiteral("{x}"), QString::number(tile.x));
    url.replace(QStringLiteral("{y}"), QString::number(tile.y));
    return url;
}

QImage darkTile(const QImage &tile) {
    // Rows of red, green and blue out of red, green, blue and an offset (in 0..255 units).
    static constexpr double matrix[3][4] = {
        {0.574, -1.43, -0.144, 255}, {-0.426, -0.43, -0.144, 255}, {-0.426, -1.43, 0.856, 255}};
    QImage image = tile.convertToFormat(QImage::Format_ARGB32);
    const auto channel = [](const double *row, int r, int g, int b) {
        return std::clamp(int(std::lround(row[0] * r + row[1] * g + row[2] * b + row[3])), 0, 255);
    };
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int r = qRed(pixel);
            const int g = qGreen(pixel);
            const int b = qBlue(pixel);
            line[x] = qRgba(channel(matrix[0], r, g, b), channel(matrix[1], r, g, b),
                            channel(matrix[2], r, g, b), qAlpha(pixel));
        }
    }
    return image;
}

} // namespace zv::map_tiles
