/*
 * Computes how a picture is scaled and moved as it flies between a chat tile and its place in the
 * viewer. heroStart measures the offset at progress 0, start stores it, and the getters fade it
 * out linearly as progress nears 1.
 */
#include "message_view/hero_flight.h"

#include <algorithm>

namespace zv {

// Scales shrink or stretch about the centre, so the move is taken between centres, not corners. A
// 100 by 100 tile against a 400 by 200 place gives scales 0.25 and 0.5.
HeroStart heroStart(const QRectF &from, const QRectF &shown) {
    if (from.isEmpty() || shown.isEmpty()) {
        return {};
    }
    HeroStart start;
    start.xScale = from.width() / shown.width();
    start.yScale = from.height() / shown.height();
    start.dx = from.center().x() - shown.center().x();
    start.dy = from.center().y() - shown.center().y();
    return start;
}

HeroFlight::HeroFlight(QObject *parent)
    : QObject(parent) {}

void HeroFlight::setProgress(qreal progress) {
    progress = std::clamp<qreal>(progress, 0, 1);
    if (progress_ != progress) {
        progress_ = progress;
        emit progressChanged();
    }
}

// With a start scale of 0.25, progress 0.5 gives 1 - 0.75 * 0.5 = 0.625.
qreal HeroFlight::xScale() const {
    return 1 + (start_.xScale - 1) * (1 - progress_);
}

qreal HeroFlight::yScale() const {
    return 1 + (start_.yScale - 1) * (1 - progress_);
}

qreal HeroFlight::dx() const {
    return start_.dx * (1 - progress_);
}

qreal HeroFlight::dy() const {
    return start_.dy * (1 - progress_);
}

QRectF HeroFlight::rect() const {
    if (eventId_.isEmpty()) {
        return to_;
    }
    const QSizeF size(to_.width() * xScale(), to_.height() * yScale());
    const QPointF centre = to_.center() + QPointF(dx(), dy());
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

bool HeroFlight::start(const QString &eventId, const QRectF &from, const QRectF &to,
                       qreal progress) {
    if (eventId.isEmpty() || from.isEmpty() || to.isEmpty()) {
        clear();
        return false;
    }
    eventId_ = eventId;
    from_ = from;
    to_ = to;
    start_ = heroStart(from, to);
    progress_ = std::clamp<qreal>(progress, 0, 1);
    // Emitted once every field is set, so handlers read a consistent flight. progressChanged goes
    // out even for an unchanged progress, because the scales, moves and rect notify through it.
    emit flightChanged();
    emit progressChanged();
    return true;
}

void HeroFlight::clear() {
    const bool flying = !eventId_.isEmpty();
    eventId_.clear();
    start_ = {};
    progress_ = 1;
    if (flying) {
        emit flightChanged();
        emit progressChanged();
    }
}

} // namespace zv
