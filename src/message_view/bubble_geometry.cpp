#include "message_view/bubble_geometry.h"

#include "api/matrix_names.h"

#include <QTransform>

#include <algorithm>

namespace zv {

namespace {

constexpr qint64 runGapMs = 5 * 60 * 1000;

bool continuesRun(const Event &neighbour) {
    return neighbour.type == eventType::roomMessage || neighbour.type == eventType::sticker;
}

} // namespace

bool joinsRun(const std::optional<Event> &neighbour, const Event &event) {
    if (!neighbour || !continuesRun(*neighbour) || neighbour->sender != event.sender) {
        return false;
    }
    const qint64 gap = std::abs(neighbour->originServerTs.toMSecsSinceEpoch() -
                                event.originServerTs.toMSecsSinceEpoch());
    return gap < runGapMs && neighbour->originServerTs.toLocalTime().date() ==
                                 event.originServerTs.toLocalTime().date();
}

BubbleRadii bubbleRadii(bool own, bool joinedAbove, bool joinedBelow, bool compactLight) {
    const qreal large = compactLight ? 14 : 18;
    const qreal small = compactLight ? 5 : 6;
    const qreal senderBottom = joinedBelow ? large : small;
    const qreal senderTop = compactLight && joinedAbove ? small : large;
    if (own) {
        return {large, senderTop, senderBottom, large};
    }
    return {senderTop, large, large, senderBottom};
}

QPainterPath bubbleTailPath(qreal w, qreal h, bool own) {
    QPainterPath path;
    path.moveTo(w - 8, h - 14);
    path.quadTo(w - 1, h - 2, w + 5, h - 1);
    path.quadTo(w - 5, h + 1, w - 12, h - 5);
    path.closeSubpath();
    if (own) {
        return path;
    }
    // Mirrored onto the left edge for others' messages.
    return QTransform(-1, 0, 0, 1, w, 0).map(path);
}

qreal bubbleMaxWidth(qreal windowWidth, bool compactLight) {
    return std::min<qreal>(570, windowWidth * (compactLight ? 0.82 : 0.75));
}

} // namespace zv
