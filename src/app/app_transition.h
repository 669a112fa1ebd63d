#pragma once

#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace zv {

// How a page, dialog or switched child enters.
enum class TransitionKind { fade, scale, rise, slide };

// What a transition does to its child at one moment.
struct TransitionEffect {
    Q_GADGET
    Q_PROPERTY(double opacity MEMBER opacity)
    Q_PROPERTY(double scale MEMBER scale)
    Q_PROPERTY(double dx MEMBER dx)
    Q_PROPERTY(double dy MEMBER dy)
    QML_VALUE_TYPE(transitionEffect)

public:
    double opacity = 1.0;
    double scale = 1.0;
    double dx = 0.0;
    double dy = 0.0;

    bool operator==(const TransitionEffect &) const = default;
};

// The curve of every app transition: a strong ease-out while it runs forward, its mirror while
// it runs back.
const QEasingCurve &transitionCurve(bool reverse);
// The eased progress of an animation at `t` (0 to 1) on that curve.
double easedTransitionProgress(double t, bool reverse);

// The effect of a transition of `kind` at raw progress `t`. `riseOffset` is how far a
// rising child starts below its place, `width` the child's own width (for a slide).
// With animations disabled the child shows unchanged.
TransitionEffect appTransitionEffect(TransitionKind kind, double t, bool reverse, double riseOffset,
                                     double width, bool animationsDisabled = false);
// The same for a child that a reveal shows and hides in place (AnimatedItemTransition): a
// page slides in whole over the one below, a revealed child also fades in as it slides.
TransitionEffect revealTransitionEffect(TransitionKind kind, double t, bool reverse,
                                        double riseOffset, double width,
                                        bool animationsDisabled = false);

// One row of the app's action sheets and menus; the sheet returns its value when chosen.
struct ActionSheetOption {
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QVariant value MEMBER value)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(bool destructive MEMBER destructive)

public:
    QString label;
    QVariant value;
    QString icon;
    bool destructive = false;

    bool operator==(const ActionSheetOption &) const = default;
};

} // namespace zv
