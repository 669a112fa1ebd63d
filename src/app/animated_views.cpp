#include "app/animated_views.h"

#include <QEasingCurve>
#include <QPointF>
#include <QQmlEngine>
#include <QSignalBlocker>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zv {

double typingDotLift(double t, int dot) {
    return std::max(0.0, std::sin(2 * std::numbers::pi * (t - dot / 6.0)));
}

ShimmerBand shimmerBand(double t) {
    return {6 * t - 3, 6 * t - 1};
}

double shimmerBandStrength(double t, double alignment) {
    const ShimmerBand band = shimmerBand(t);
    return std::max(0.0, 1 - std::abs(alignment - band.centre()) * 2 / (band.end - band.begin));
}

std::array<ShimmerStop, 5> shimmerShapeStops(double t, double left, double width,
                                             double sweepWidth) {
    std::array<ShimmerStop, 5> stops;
    if (width <= 0 || sweepWidth <= 0) {
        return stops;
    }
    // Alignment in the sweep and position in the shape of one another.
    const auto positionOf = [&](double alignment) {
        return std::clamp(((alignment + 1) / 2 * sweepWidth - left) / width, 0.0, 1.0);
    };
    const auto alignmentAt = [&](double position) {
        return (left + position * width) / sweepWidth * 2 - 1;
    };
    const ShimmerBand band = shimmerBand(t);
    const double positions[5] = {0, positionOf(band.begin), positionOf(band.centre()),
                                 positionOf(band.end), 1};
    for (int i = 0; i < 5; ++i) {
        stops[i] = {positions[i], shimmerBandStrength(t, alignmentAt(positions[i]))};
    }
    return stops;
}

HaloShadow haloShadow(double t, double spread) {
    return {0.06 + 0.44 * t, spread * t};
}

const QEasingCurve &sizeTransitionCurve() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.645, 0.045), QPointF(0.355, 1.0), QPointF(1, 1));
        return c;
    }();
    return curve;
}

double sizeTransitionFactor(double t) {
    return sizeTransitionCurve().valueForProgress(std::clamp(t, 0.0, 1.0));
}

AnimatedViews::AnimatedViews(QObject *parent)
    : QObject(parent) {}

AnimatedViews *AnimatedViews::of(QQmlEngine &engine) {
    return engine.singletonInstance<AnimatedViews *>(qmlTypeId("ZaviVari", 1, 0, "AnimatedViews"));
}

AnimatedViews *AnimatedViews::create(QQmlEngine *, QJSEngine *) {
    return new AnimatedViews;
}

void AnimatedViews::setAnimationsDisabled(bool disabled) {
    if (animationsDisabled_ != disabled) {
        animationsDisabled_ = disabled;
        emit animationsDisabledChanged();
    }
}

int AnimatedViews::duration(int duration) const {
    return animationsDisabled_ ? 0 : duration;
}

QVariantList AnimatedViews::shimmerShapeStops(double t, double left, double width,
                                              double sweepWidth) const {
    QVariantList stops;
    for (const ShimmerStop &stop : zv::shimmerShapeStops(t, left, width, sweepWidth)) {
        stops.append(QVariantMap{{QStringLiteral("position"), stop.position},
                                 {QStringLiteral("strength"), stop.strength}});
    }
    return stops;
}

TransitionEffect AnimatedViews::transitionEffect(int kind, double t, bool reverse,
                                                 double riseDistance, double width) const {
    const int last = int(TransitionKind::slide);
    return revealTransitionEffect(TransitionKind(std::clamp(kind, 0, last)), t, reverse,
                                  riseDistance, width, animationsDisabled_);
}

ItemTransitionState::ItemTransitionState(QObject *parent)
    : QObject(parent) {
    animation_.setEasingCurve(QEasingCurve::Linear);
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setValue(value.toDouble()); });
    connect(&animation_, &QAbstractAnimation::finished, this, [this] { reachedEnd(); });
}

ItemTransitionState::~ItemTransitionState() {
    animation_.disconnect(this);
    animation_.stop();
}

void ItemTransitionState::componentComplete() {
    if (complete_) {
        return;
    }
    complete_ = true;
    // Shown from the start: in place at once unless the first show animates.
    setValue(shown_ && !animateFirstShow_ ? 1.0 : 0.0);
    setPresent(shown_);
    run();
}

void ItemTransitionState::setShown(bool shown) {
    if (shown_ == shown) {
        return;
    }
    shown_ = shown;
    if (!shown) {
        ++hiding_;
    }
    emit shownChanged();
    run();
}

void ItemTransitionState::setDuration(int ms) {
    if (duration_ != ms) {
        duration_ = ms;
        emit configChanged();
        run();
    }
}

void ItemTransitionState::setAnimationsDisabled(bool disabled) {
    if (animationsDisabled_ != disabled) {
        animationsDisabled_ = disabled;
        emit configChanged();
        run();
    }
}

void ItemTransitionState::setAnimateFirstShow(bool animate) {
    if (animateFirstShow_ != animate) {
        animateFirstShow_ = animate;
        emit configChanged();
    }
}

void ItemTransitionState::run() {
    if (!complete_) {
        return;
    }
    const double target = shown_ ? 1.0 : 0.0;
    if (shown_) {
        setPresent(true);
    }
    const bool reverse = !shown_;
    if (reverse_ != reverse) {
        reverse_ = reverse;
        emit valueChanged();
    }
    // Turning round keeps the speed: the rest of the way takes its share of the duration.
    const int length = int(std::lround(effectiveDuration() * std::abs(target - value_)));
    {
        // A stopped animation reports its value at its old end again as its ends are set:
        // the child would flash to the new target before it starts on its way there.
        const QSignalBlocker quiet(animation_);
        animation_.stop();
        if (length > 0 && value_ != target) {
            animation_.setStartValue(value_);
            animation_.setEndValue(target);
            animation_.setDuration(length);
        }
    }
    if (length <= 0 || value_ == target) {
        setValue(target);
        reachedEnd();
        return;
    }
    animation_.start();
}

void ItemTransitionState::setValue(double value) {
    if (value_ != value) {
        value_ = value;
        emit valueChanged();
    }
}

void ItemTransitionState::setPresent(bool present) {
    if (present_ != present) {
        present_ = present;
        emit presentChanged();
    }
}

void ItemTransitionState::reachedEnd() {
    if (shown_ || value_ > 0 || !present_) {
        return;
    }
    setPresent(false);
    // After the frame that drew the child gone, and only if nothing showed it meanwhile.
    const int hiding = hiding_;
    QTimer::singleShot(0, this, [this, hiding] {
        if (!shown_ && value_ == 0 && hiding == hiding_) {
            emit dismissed();
        }
    });
}

} // namespace zv
