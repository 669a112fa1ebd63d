#include "app/back_navigation_scope.h"

#include "app/app_router.h"

#include <QPointer>

namespace zv {

Subscription ModalRouteStack::open(QString name, bool dismissible, std::function<void()> close) {
    const quint64 id = nextId_++;
    routes_.emplace(id, Route{std::move(name), dismissible, std::move(close)});
    emit changed();
    QPointer<ModalRouteStack> self(this);
    return Subscription([self, id] {
        if (self && self->routes_.erase(id)) {
            emit self->changed();
        }
    });
}

QString ModalRouteStack::topName() const {
    return routes_.empty() ? QString() : routes_.rbegin()->second.name;
}

bool ModalRouteStack::maybePop() {
    if (routes_.empty()) {
        return false;
    }
    const Route &top = routes_.rbegin()->second;
    if (top.dismissible && top.close) {
        // The route leaves the list through its own subscription once it has closed.
        const std::function<void()> close = top.close;
        close();
    }
    return true;
}

BackNavigationScope::BackNavigationScope(AppRouter &router, ModalRouteStack &modalRoutes,
                                         QObject *parent)
    : QObject(parent)
    , router_(router)
    , modalRoutes_(modalRoutes) {}

Subscription BackNavigationScope::addHandler(BackHandler handler) {
    const quint64 id = nextHandlerId_++;
    handlers_.emplace(id, std::move(handler));
    QPointer<BackNavigationScope> self(this);
    return Subscription([self, id] {
        if (self) {
            self->handlers_.erase(id);
        }
    });
}

bool BackNavigationScope::handleBack(bool escape) {
    if (modalRoutes_.maybePop()) {
        return true;
    }
    // A handler may remove itself while it runs.
    const std::map<quint64, BackHandler> handlers = handlers_;
    for (const auto &[id, handler] : handlers) {
        if (!handlers_.contains(id) || (handler.isCurrent && !handler.isCurrent())) {
            continue;
        }
        const std::function<bool()> &callback = escape ? handler.onEscape : handler.onBack;
        if (callback && callback()) {
            return true;
        }
    }
    const QString path = router_.path();
    if (isTopLevelPath(path)) {
        if (!escape || !router_.canPop()) {
            return false;
        }
        router_.pop();
        return true;
    }
    if (router_.canPop()) {
        router_.pop();
        return true;
    }
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    const QString parent = cut > 0 ? path.left(cut) : QString();
    if (parent.isEmpty() || !router_.matches(parent)) {
        return false;
    }
    router_.go(parent);
    return true;
}

bool BackNavigationScope::handleKey(int key, int modifiers) {
    const Qt::KeyboardModifiers held(modifiers);
    if (key == Qt::Key_Escape) {
        return handleBack(true);
    }
    if (key == Qt::Key_Back || (key == Qt::Key_BracketLeft && held.testFlag(Qt::MetaModifier)) ||
        (key == Qt::Key_Left && held.testFlag(Qt::AltModifier))) {
        return handleBack(false);
    }
    return false;
}

bool BackNavigationScope::handleMousePress(int buttons) {
    if (!(buttons & Qt::BackButton)) {
        return false;
    }
    return handleBack(false);
}

} // namespace zv
