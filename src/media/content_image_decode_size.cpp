/*
 * Works out how large a picture needs to be decoded for its view: contentImageDecodeSize turns
 * layout sides into pixel bounds, and fittedDecodeSize shrinks a picture's real size into them.
 */
#include "media/content_image_decode_size.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zv {

namespace {
std::optional<int> scaledSide(std::optional<double> side, double devicePixelRatio) {
    if (!side || !std::isfinite(*side)) {
        return std::nullopt;
    }
    const double scaled = std::ceil(*side * devicePixelRatio);
    if (!std::isfinite(scaled)) {
        return std::nullopt;
    }
    // Clamped while still a double, as converting one beyond int's range is undefined. A side of
    // 100.5 at ratio 1.5 gives 150.75, so 151.
    return int(std::clamp(scaled, 1.0, double(std::numeric_limits<int>::max())));
}

std::optional<int> capped(std::optional<int> side, std::optional<int> limit) {
    if (!limit) {
        return side;
    }
    return side ? std::min(*side, *limit) : *limit;
}
} // namespace

ContentImageDecodeSize contentImageDecodeSize(std::optional<double> height, bool thumbnail,
                                              std::optional<int> thumbnailSize,
                                              std::optional<double> width,
                                              double devicePixelRatio) {
    if (!thumbnail) {
        return {thumbnailSize, thumbnailSize};
    }
    return {capped(scaledSide(width, devicePixelRatio), thumbnailSize),
            capped(scaledSide(height, devicePixelRatio), thumbnailSize)};
}

QSize fittedDecodeSize(QSize picture, const ContentImageDecodeSize &bounds) {
    if (picture.isEmpty()) {
        return picture;
    }
    // Starting at 1 rules out enlarging; the tighter bound then wins for both sides. 4000 x 3000
    // within 800 x 800 takes min(0.2, 0.267) and becomes 800 x 600.
    double scale = 1;
    if (bounds.width) {
        scale = std::min(scale, double(*bounds.width) / picture.width());
    }
    if (bounds.height) {
        scale = std::min(scale, double(*bounds.height) / picture.height());
    }
    if (scale >= 1) {
        return picture;
    }
    // A very thin picture could round to 0 on its short side, which would make the size empty.
    return QSize(std::max(1, int(std::lround(picture.width() * scale))),
                 std::max(1, int(std::lround(picture.height() * scale))));
}

} // namespace zv
