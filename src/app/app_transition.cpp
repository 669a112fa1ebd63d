/*
 * Turns an animation's raw progress into the opacity, scale and offset of the moving child.
 * Progress is clamped and eased first, then each kind changes only its own values of an effect
 * that starts out at rest.
 */
#include "app/app_transition.h"

#include <QPointF>

#include <algorithm>

namespace zv {

namespace {

QEasingCurve bezier(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The spline starts at (0, 0) by itself; ending at (1, 1) makes it a complete easing curve.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

const QEasingCurve &transitionCurve(bool reverse) {
    static const QEasingCurve forward = bezier(0.215, 0.61, 0.355, 1.0);
    static const QEasingCurve backward = bezier(0.55, 0.055, 0.675, 0.19);
    return reverse ? backward : forward;
}

double easedTransitionProgress(double t, bool reverse) {
    return transitionCurve(reverse).valueForProgress(std::clamp(t, 0.0, 1.0));
}

TransitionEffect appTransitionEffect(TransitionKind kind, double t, bool reverse, double riseOffset,
                                     double width, bool animationsDisabled) {
    TransitionEffect effect;
    if (animationsDisabled) {
        // The default effect is the child at rest: opaque, full size, in place.
        return effect;
    }
    const double eased = easedTransitionProgress(t, reverse);
    switch (kind) {
    case TransitionKind::fade:
        effect.opacity = eased;
        break;
    case TransitionKind::scale:
        effect.opacity = eased;
        // Grows from 0.96 to 1: eased progress 0.5 gives 0.98.
        effect.scale = 0.96 + 0.04 * eased;
        break;
    case TransitionKind::rise:
        effect.opacity = eased;
        // With a riseOffset of 40 and eased progress 0.25 the child is still 30 below its place.
        effect.dy = riseOffset * (1.0 - eased);
        break;
    case TransitionKind::slide:
        effect.dx = width * (1.0 - eased);
        break;
    }
    return effect;
}

TransitionEffect revealTransitionEffect(TransitionKind kind, double t, bool reverse,
                                        double riseOffset, double width, bool animationsDisabled) {
    TransitionEffect effect =
        appTransitionEffect(kind, t, reverse, riseOffset, width, animationsDisabled);
    // The other kinds already set their opacity. The disabled case is left out so that the child
    // stays opaque.
    if (kind == TransitionKind::slide && !animationsDisabled) {
        effect.opacity = easedTransitionProgress(t, reverse);
    }
    return effect;
}

} // namespace zv
