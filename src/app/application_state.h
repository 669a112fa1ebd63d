#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zv {

// Whether the application is in front, for views: the platform's application state.
class ApplicationState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Qt::ApplicationState state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)

public:
    explicit ApplicationState(QObject *parent = nullptr);

    Qt::ApplicationState state() const;
    bool active() const { return state() == Qt::ApplicationActive; }

signals:
    void stateChanged();
};

} // namespace zv
