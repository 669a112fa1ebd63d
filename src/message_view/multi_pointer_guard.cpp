#include "message_view/multi_pointer_guard.h"

#include <QQuickWindow>
#include <QTouchEvent>

namespace zv {

MultiPointerGuard::MultiPointerGuard(QObject *parent)
    : QObject(parent) {}

void MultiPointerGuard::setTarget(QQuickItem *target) {
    if (target == target_) {
        return;
    }
    disconnect(windowChange_);
    target_ = target;
    if (target_) {
        windowChange_ =
            connect(target_, &QQuickItem::windowChanged, this, &MultiPointerGuard::watchWindow);
    }
    watchWindow();
    emit targetChanged();
}

void MultiPointerGuard::watchWindow() {
    QQuickWindow *window = target_ ? target_->window() : nullptr;
    if (window == window_) {
        return;
    }
    if (window_) {
        window_->removeEventFilter(this);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
    }
    setPointersDown(0);
}

bool MultiPointerGuard::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate: {
        int down = 0;
        if (target_ && target_->isVisible()) {
            for (const QEventPoint &point : static_cast<QTouchEvent *>(event)->points()) {
                if (point.state() != QEventPoint::Released &&
                    target_->contains(target_->mapFromScene(point.scenePosition()))) {
                    ++down;
                }
            }
        }
        setPointersDown(down);
        break;
    }
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        setPointersDown(0);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MultiPointerGuard::setPointersDown(int count) {
    const bool was = blocking();
    pointersDown_ = count;
    if (blocking() != was) {
        emit blockingChanged();
    }
}

} // namespace zv
