#pragma once

#include <QMarginsF>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace zv {

// The parts of the window's edges that system furniture covers (a notch, rounded corners, a
// system bar drawn over the app), which page bodies keep clear of. One instance per engine.
//
// Qt 6.4 tells an application nothing of a window's safe area; the desktops the app runs on
// cover none of it, so the insets start at zero. A platform that knows better, and a test,
// sets them with setInsets.
class SafeArea : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal top READ top NOTIFY insetsChanged)
    Q_PROPERTY(qreal left READ left NOTIFY insetsChanged)
    Q_PROPERTY(qreal right READ right NOTIFY insetsChanged)
    Q_PROPERTY(qreal bottom READ bottom NOTIFY insetsChanged)

public:
    explicit SafeArea(QObject *parent = nullptr);

    static SafeArea *of(QQmlEngine &engine);
    static SafeArea *create(QQmlEngine *engine, QJSEngine *);

    const QMarginsF &insets() const { return insets_; }
    // Negative insets count as none.
    void setInsets(const QMarginsF &insets);

    qreal top() const { return insets_.top(); }
    qreal left() const { return insets_.left(); }
    qreal right() const { return insets_.right(); }
    qreal bottom() const { return insets_.bottom(); }

signals:
    void insetsChanged();

private:
    QMarginsF insets_;
};

} // namespace zv
