#include "app/application_state.h"

#include <QGuiApplication>

namespace zv {

ApplicationState::ApplicationState(QObject *parent)
    : QObject(parent) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &ApplicationState::stateChanged);
}

Qt::ApplicationState ApplicationState::state() const {
    return QGuiApplication::applicationState();
}

} // namespace zv
