#pragma once

#include <QSize>

#include <optional>

namespace zv {

// The largest size, in device pixels, a picture view decodes its picture at; a side without
// a value is not bounded.
struct ContentImageDecodeSize {
    std::optional<int> width;
    std::optional<int> height;

    bool operator==(const ContentImageDecodeSize &) const = default;
};

// Where the server's thumbnail is wanted (message tiles), the view's sides, in logical
// pixels, times the device pixel ratio, rounded up and at least 1 (a side not given or not
// finite is unbounded), each at most the thumbnail size, which also bounds an unbounded side.
// Elsewhere the thumbnail size bounds both sides, whatever the layout size.
ContentImageDecodeSize contentImageDecodeSize(std::optional<double> height, bool thumbnail,
                                              std::optional<int> thumbnailSize,
                                              std::optional<double> width, double devicePixelRatio);

// The size a picture of `picture` pixels is decoded at: inside `bounds`, keeping its aspect
// ratio, never enlarged.
QSize fittedDecodeSize(QSize picture, const ContentImageDecodeSize &bounds);

} // namespace zv
