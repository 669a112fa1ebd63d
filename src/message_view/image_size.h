#pragma once

#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QSizeF>

namespace zv {

enum class ImageFit { cover, contain };

// How a picture message is drawn in the timeline.
struct ImageTileSize {
    qreal width = 0;
    qreal height = 0;
    ImageFit fit = ImageFit::cover;
    bool useThumbnail = true;

    bool operator==(const ImageTileSize &) const = default;
};

// From the content's "info" ("w" and "h"); sizes below 1 count as unknown.
ImageTileSize imageTileSize(const QJsonObject &content, bool sticker);

struct AlbumLayout {
    QSizeF size;
    QList<QRectF> items;
};

// 2 to 10 items; any other count throws an Exception ("count").
AlbumLayout albumLayout(int count, qreal width);

} // namespace zv
