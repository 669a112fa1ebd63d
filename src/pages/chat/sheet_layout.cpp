#include "pages/chat/sheet_layout.h"

#include <QPointF>

#include <algorithm>

namespace zv {

namespace {

constexpr qreal wideLayoutWidth = 840;
constexpr qreal sheetMaxWidth = 512;
constexpr qreal screenMargin = 32;

QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace

SheetPlacement constrainedSheetPlacement(QSizeF window) {
    return {false, QSizeF(std::min(sheetMaxWidth, window.width()),
                          std::max<qreal>(0, window.height() - screenMargin))};
}

SheetPlacement adaptiveSheetPlacement(QSizeF window, qreal keyboardHeight) {
    if (window.width() > wideLayoutWidth) {
        return {true, QSizeF(std::min<qreal>(480, window.width() - 32),
                             std::min<qreal>(720, window.height() - 32))};
    }
    const qreal height =
        keyboardHeight + std::min<qreal>(std::max<qreal>(0, window.height() - screenMargin), 600);
    return {false, QSizeF(std::min(sheetMaxWidth, window.width()), height)};
}

AnimationStyle animationStyleFor(bool animationsDisabled, std::chrono::milliseconds duration) {
    const std::chrono::milliseconds length =
        animationsDisabled ? std::chrono::milliseconds(0) : duration;
    return {cubic(0.215, 0.61, 0.355, 1.0), length, cubic(0.55, 0.055, 0.675, 0.19), length};
}

qreal animatedOrStatic(bool animationsDisabled, qreal value) {
    return animationsDisabled ? 1.0 : value;
}

} // namespace zv
