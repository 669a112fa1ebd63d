#pragma once

#include <QRectF>

namespace zv::testing {

// Along each side of the area: a picture drawn larger than it covers it, a smaller one lies in
// it.
inline bool liesWithin(const QRectF &drawn, const QRectF &area) {
    const auto fits = [](qreal start, qreal end, qreal areaStart, qreal areaEnd) {
        constexpr qreal slack = 0.5;
        return end - start >= areaEnd - areaStart
                   ? start <= areaStart + slack && end >= areaEnd - slack
                   : start >= areaStart - slack && end <= areaEnd + slack;
    };
    return fits(drawn.left(), drawn.right(), area.left(), area.right()) &&
           fits(drawn.top(), drawn.bottom(), area.top(), area.bottom());
}

} // namespace zv::testing
