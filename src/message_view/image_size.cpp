/*
 * Works out tile sizes for single pictures from the dimensions their event states, and lays out
 * albums of 2 to 10 items as rows that fill a given width.
 */
#include "message_view/image_size.h"

#include "api/exception.h"

#include <optional>

namespace zv {

namespace {

std::optional<qreal> dimension(const QJsonObject &info, const QString &key) {
    const QJsonValue value = info.value(key);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // Zero or negative sizes are as good as none and would divide by zero below.
    if (!(number >= 1)) {
        return std::nullopt;
    }
    return number;
}

} // namespace

// The longer side gets the base length and the other follows the aspect ratio. 1000 by 500 becomes
// 256 by 128, shown whole from a thumbnail. 1000 by 200 would be 51.2 high, so it is raised to 96
// and cropped, without the thumbnail.
ImageTileSize imageTileSize(const QJsonObject &content, bool sticker) {
    const qreal base = sticker ? 128 : 256;
    const qreal minimum = sticker ? 32 : 96;
    const QJsonObject info = content.value(QStringLiteral("info")).toObject();
    const std::optional<qreal> w = dimension(info, QStringLiteral("w"));
    const std::optional<qreal> h = dimension(info, QStringLiteral("h"));
    if (!w || !h) {
        return {base, base, sticker ? ImageFit::contain : ImageFit::cover, true};
    }
    bool cropped = false;
    ImageTileSize size;
    if (*h < *w) {
        size.width = base;
        size.height = base * *h / *w;
        if (size.height < minimum) {
            size.height = minimum;
            cropped = true;
        }
    } else {
        // Square pictures come here too and get the base length on both sides.
        size.height = base;
        size.width = base * *w / *h;
        if (size.width < minimum) {
            size.width = minimum;
            cropped = true;
        }
    }
    size.fit = cropped ? ImageFit::cover : ImageFit::contain;
    size.useThumbnail = !cropped;
    return size;
}

AlbumLayout albumLayout(int count, qreal width) {
    constexpr qreal spacing = 2;
    AlbumLayout layout;
    // Three items are one tall tile beside two stacked squares. For width 302 the side is 150: the
    // tall tile is 150 by 302, and the lower square starts at 152 and ends at 302.
    if (count == 3) {
        const qreal side = (width - spacing) / 2;
        layout.size = {width, width};
        layout.items = {QRectF(0, 0, side, width), QRectF(side + spacing, 0, side, side),
                        QRectF(side + spacing, side + spacing, side, side)};
        return layout;
    }
    // The number of tiles in each row, top to bottom; the entries must add up to count.
    QList<int> rows;
    switch (count) {
    case 2:
        rows = {2};
        break;
    case 4:
        rows = {2, 2};
        break;
    case 5:
        rows = {2, 3};
        break;
    case 6:
        rows = {3, 3};
        break;
    case 7:
        rows = {2, 2, 3};
        break;
    case 8:
        rows = {3, 2, 3};
        break;
    case 9:
        rows = {3, 3, 3};
        break;
    case 10:
        rows = {3, 2, 3, 2};
        break;
    default:
        throw Exception(QStringLiteral("count"));
    }
    qreal top = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const int n = rows[i];
        // A row of n squares has n - 1 gaps. For five items at width 302 the rows have sides 150
        // and about 99.33, so the album is about 251.33 high, with no gap after the last row.
        const qreal side = (width - (n - 1) * spacing) / n;
        for (int k = 0; k < n; ++k) {
            layout.items.append(QRectF(k * (side + spacing), top, side, side));
        }
        top += side + (i + 1 < rows.size() ? spacing : 0);
    }
    layout.size = {width, top};
    return layout;
}

} // namespace zv
