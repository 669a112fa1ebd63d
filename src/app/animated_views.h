#pragma once

#include "app/app_transition.h"

#include <QEasingCurve>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <array>

class QJSEngine;
class QQmlEngine;

namespace zv {

// Periods of the looping hints, in milliseconds.
inline constexpr int pulsingHaloPeriod = 2000;
inline constexpr int shimmerSweepPeriod = 1400;
inline constexpr int typingDotsPeriod = 1200;

// How far typing dot `dot` (0, 1, 2) stands above its rest at phase t (0 to 1), in dot sizes:
// the dots rise in turn, each a sixth of a period after the one before.
double typingDotLift(double t, int dot);

// The shimmer's light band at phase t, in the child's horizontal alignment (-1 its left
// edge, 1 its right edge): from begin (6t - 3) to end (6t - 1), brightest in the middle. It
// enters at t = 1/6 and leaves at t = 1/2; for the rest of the period it is outside the child.
struct ShimmerBand {
    double begin = 0;
    double end = 0;
    double centre() const { return (begin + end) / 2; }
};
ShimmerBand shimmerBand(double t);

// How strong the band is at phase t at a horizontal alignment of the child: 1 at its
// brightest point (6t - 2), falling off evenly to nothing at its ends, none outside it.
double shimmerBandStrength(double t, double alignment);

// The band drawn inside one placeholder shape, so that it lights the shapes and never the
// room between them: the shape spans `width` pixels from `left` within a sweep `sweepWidth`
// wide. Five gradient stops across the shape (position 0 to 1, with the band's strength
// there): the shape's edges and the band's begin, brightest point and end, clamped to it.
struct ShimmerStop {
    double position = 0;
    double strength = 0;
};
std::array<ShimmerStop, 5> shimmerShapeStops(double t, double left, double width,
                                             double sweepWidth);

// The pulsing halo at t (0 to 1): its shadow's opacity and spread.
struct HaloShadow {
    double opacity = 0;
    double spread = 0;
};
HaloShadow haloShadow(double t, double spread);

// The curve of a size transition: the ease-in-out cubic (0.645, 0.045, 0.355, 1.0).
const QEasingCurve &sizeTransitionCurve();
// The share of its height a child with a size transition takes at t (0 to 1), on that curve.
double sizeTransitionFactor(double t);

// What the small animated views read: whether the platform asks for no animations, and the
// maths of their frames. One instance per engine.
class AnimatedViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool animationsDisabled READ animationsDisabled WRITE setAnimationsDisabled NOTIFY
                   animationsDisabledChanged)
    Q_PROPERTY(int pulsingHaloPeriod READ pulsingHaloPeriodMs CONSTANT)
    Q_PROPERTY(int shimmerSweepPeriod READ shimmerSweepPeriodMs CONSTANT)
    Q_PROPERTY(int typingDotsPeriod READ typingDotsPeriodMs CONSTANT)
    // The easing of a view whose size follows its content (sizeTransitionCurve).
    Q_PROPERTY(QEasingCurve sizeCurve READ sizeCurve CONSTANT)

public:
    explicit AnimatedViews(QObject *parent = nullptr);

    static AnimatedViews *of(QQmlEngine &engine);
    static AnimatedViews *create(QQmlEngine *engine, QJSEngine *);

    bool animationsDisabled() const { return animationsDisabled_; }
    void setAnimationsDisabled(bool disabled);
    static int pulsingHaloPeriodMs() { return pulsingHaloPeriod; }
    static int shimmerSweepPeriodMs() { return shimmerSweepPeriod; }
    static int typingDotsPeriodMs() { return typingDotsPeriod; }
    static QEasingCurve sizeCurve() { return sizeTransitionCurve(); }

    // The length of an animation of `duration` ms: zero while animations are disabled.
    Q_INVOKABLE int duration(int duration) const;
    Q_INVOKABLE double typingDotLift(double t, int dot) const { return zv::typingDotLift(t, dot); }
    Q_INVOKABLE double shimmerBandBegin(double t) const { return shimmerBand(t).begin; }
    // The gradient stops of the band inside one shape: a list of {position, strength}.
    Q_INVOKABLE QVariantList shimmerShapeStops(double t, double left, double width,
                                               double sweepWidth) const;
    Q_INVOKABLE double haloOpacity(double t) const { return haloShadow(t, 0).opacity; }
    Q_INVOKABLE double haloSpread(double t, double spread) const {
        return haloShadow(t, spread).spread;
    }
    Q_INVOKABLE double sizeTransitionFactor(double t) const { return zv::sizeTransitionFactor(t); }
    // The effect on a child shown through an AnimatedItemTransition (revealTransitionEffect).
    Q_INVOKABLE zv::TransitionEffect transitionEffect(int kind, double t, bool reverse,
                                                      double riseDistance, double width) const;

signals:
    void animationsDisabledChanged();

private:
    bool animationsDisabled_ = false;
};

// The controller of an AnimatedItemTransition: runs forward while its child is to be shown
// and in reverse while it is not; once the reverse has ended (and, after that frame, the
// child is still hidden) the child is forgotten and `dismissed` is emitted, once per hiding.
// Showing it again before the end turns the animation round and dismisses nothing.
class ItemTransitionState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    // The given length in ms; zero while animations are disabled.
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY configChanged)
    Q_PROPERTY(bool animationsDisabled READ animationsDisabled WRITE setAnimationsDisabled NOTIFY
                   configChanged)
    // A child shown from the start animates in only when this is set.
    Q_PROPERTY(
        bool animateFirstShow READ animateFirstShow WRITE setAnimateFirstShow NOTIFY configChanged)
    // The controller's value, 0 (dismissed) to 1 (shown).
    Q_PROPERTY(double value READ value NOTIFY valueChanged)
    // It is running (or last ran) in reverse.
    Q_PROPERTY(bool reverse READ reverse NOTIFY valueChanged)
    // The child takes its place: false once it has been dismissed.
    Q_PROPERTY(bool present READ present NOTIFY presentChanged)

public:
    explicit ItemTransitionState(QObject *parent = nullptr);
    ~ItemTransitionState() override;

    bool shown() const { return shown_; }
    void setShown(bool shown);
    int duration() const { return duration_; }
    void setDuration(int ms);
    bool animationsDisabled() const { return animationsDisabled_; }
    void setAnimationsDisabled(bool disabled);
    bool animateFirstShow() const { return animateFirstShow_; }
    void setAnimateFirstShow(bool animate);
    double value() const { return value_; }
    bool reverse() const { return reverse_; }
    bool present() const { return present_; }
    // The length the controller runs a whole way.
    int effectiveDuration() const { return animationsDisabled_ ? 0 : std::max(0, duration_); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void shownChanged();
    void configChanged();
    void valueChanged();
    void presentChanged();
    void dismissed();

private:
    void run();
    void setValue(double value);
    void setPresent(bool present);
    void reachedEnd();

    QVariantAnimation animation_;
    bool complete_ = false;
    bool shown_ = false;
    int duration_ = 240;
    bool animationsDisabled_ = false;
    bool animateFirstShow_ = false;
    double value_ = 0;
    bool reverse_ = false;
    bool present_ = false;
    // Counts hidings, so a check after the frame knows it is still about the same one.
    int hiding_ = 0;
};

} // namespace zv
