#pragma once

#include "media/geo_location.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace zv {

// Web Mercator (EPSG:3857) tiles of 256 px, as the company's map tiles are cut.
namespace map_tiles {

constexpr int tileSize = 256;
constexpr int minZoom = 3;
constexpr int maxZoom = 18;
constexpr int initialZoom = 15;
// Web Mercator ends here; the poles cannot be drawn.
constexpr double maxLatitude = 85.0511287798066;

int clampZoom(int zoom);
// The point's position in pixels of the whole world at the zoom (x east, y south).
QPointF worldPixel(const GeoPoint &point, int zoom);
// The point at a world pixel; x wraps around the world, y is clamped to it.
GeoPoint pointAt(QPointF worldPixel, int zoom);

struct Tile {
    int zoom = 0;
    // Column and row of the tile, the column wrapped into the world.
    int x = 0;
    int y = 0;
    // Where its top-left corner goes in the view.
    QPointF position;

    bool operator==(const Tile &) const = default;
};

// The tiles that cover a view of that size centred on the point, rows outside the
// world left out.
QList<Tile> tilesCovering(const GeoPoint &centre, int zoom, QSizeF viewSize);

// The template with {z}, {x} and {y} filled in.
QString tileUrl(const QString &urlTemplate, const Tile &tile);

// The tile as the dark theme draws it: every pixel through one colour matrix that turns the
// light land dark and keeps water and parks apart. Alpha is kept.
QImage darkTile(const QImage &tile);

} // namespace map_tiles

} // namespace zv
