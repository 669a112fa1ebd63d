#pragma once

#include "api/cached_stream_controller.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>

namespace zv {

class AppRouter;

// The dialogs, sheets and prompts shown above the pages, newest last. A route that is not
// dismissible (a running task's progress, a required update, an incoming call) closes only
// through its own buttons.
class ModalRouteStack : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    using QObject::QObject;

    // Keeps the route listed while the subscription lives; `close` dismisses it.
    [[nodiscard]] Subscription open(QString name, bool dismissible, std::function<void()> close);
    int count() const { return int(routes_.size()); }
    QString topName() const;
    // What the back action does to the top route: a dismissible one is closed; one that
    // refuses stays. True when there was a route to ask.
    bool maybePop();

signals:
    void changed();

private:
    struct Route {
        QString name;
        bool dismissible;
        std::function<void()> close;
    };
    std::map<quint64, Route> routes_;
    quint64 nextId_ = 0;
};

// A page's own answer to the back action; each callback gives true when it handled it.
struct BackHandler {
    // Whether the page holding the handler is the current one of its navigator.
    std::function<bool()> isCurrent;
    std::function<bool()> onBack;
    std::function<bool()> onEscape;
};

// Turns the mouse back button, Escape and the back keys into one back action: dialogs
// first, then the current page, then up the route table.
class BackNavigationScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Back navigation belongs to the root view")

public:
    BackNavigationScope(AppRouter &router, ModalRouteStack &modalRoutes, QObject *parent = nullptr);

    [[nodiscard]] Subscription addHandler(BackHandler handler);

    // Gives true when the action was handled.
    Q_INVOKABLE bool handleBack(bool escape);
    // A key press that focused views left unhandled; true when it was used.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    // A mouse press with these buttons down.
    Q_INVOKABLE bool handleMousePress(int buttons);

private:
    AppRouter &router_;
    ModalRouteStack &modalRoutes_;
    std::map<quint64, BackHandler> handlers_;
    quint64 nextHandlerId_ = 0;
};

} // namespace zv
