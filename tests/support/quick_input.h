#pragma once

// Pointer input into a shown QQuickWindow, as the window system delivers it. Suites that use
// this link Qt6::QuickTest.

#include "support/coro.h"

#include <QCoreApplication>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPointF>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTouchEvent>
#include <QVariant>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>
#include <optional>

namespace zv::testing {

// The user taps what the window has drawn: items whose layout is still pending (a column
// or list places its children when the window polishes, before the next frame) lie where
// they were made, over other items, and a pointer event sent meanwhile lands there.
// Returns at once when nothing waits to be laid out.
inline void waitUntilPlaced(QQuickWindow *window) {
    ASSERT_TRUE(processEventsUntil([&] { return !QQuickTest::qIsPolishScheduled(window); }))
        << "the window lays out what it shows";
}

// A mouse event at the scene point of the window, once the window has laid out what it shows;
// `time` (ms) is the event's timestamp, from which speeds and double clicks are told.
inline void sendMouse(QQuickWindow *window, QEvent::Type type, QPointF scene,
                      Qt::MouseButton button, Qt::MouseButtons buttons,
                      std::optional<quint64> time = {}) {
    ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
    QMouseEvent event(type, scene, scene, window->mapToGlobal(scene), button, buttons,
                      Qt::NoModifier);
    if (time) {
        event.setTimestamp(*time);
    }
    QCoreApplication::sendEvent(window, &event);
}

// A press and release of the left button on the middle of the item, where the window lays it
// out: the point is taken once nothing waits to be laid out, as the user aims at what is drawn
// (a point taken before a pending layout can land on whatever moves there).
inline void tapItem(QQuickWindow *window, QQuickItem *item) {
    ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // Press and release follow each other with no turn of the event loop between them.
    QMouseEvent press(QEvent::MouseButtonPress, at, at, window->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, window->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

// One notch of a mouse wheel (120 up, -120 down) at the scene point of the window; `time` (ms)
// is the event's timestamp: a list scrolls only by notches that come later than the one before.
inline void sendWheel(QQuickWindow *window, QPointF scene, int angleDeltaY,
                      std::optional<quint64> time = {}) {
    ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
    QWheelEvent event(scene, window->mapToGlobal(scene), QPoint(), QPoint(0, angleDeltaY),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    if (time) {
        event.setTimestamp(*time);
    }
    QCoreApplication::sendEvent(window, &event);
}

// Where a pointer handler (a pinch, a drag) sees the centroid of its points, in the scene: the
// window hands the points' moves to it on its next frame.
inline QPointF handlerCentroid(const QObject *handler) {
    const QVariant centroid = handler->property("centroid");
    const QMetaObject *point = centroid.metaType().metaObject();
    return point->property(point->indexOfProperty("scenePosition"))
        .readOnGadget(centroid.constData())
        .toPointF();
}

// A finger on a touch screen, dragging through the window.
class TouchFinger {
public:
    explicit TouchFinger(QQuickWindow *window)
        : window_(window) {}
    void press(QPointF at) { send(QEvent::TouchBegin, QEventPoint::Pressed, at); }
    void moveTo(QPointF at, quint64 afterMs = 40) {
        time_ += afterMs;
        send(QEvent::TouchUpdate, QEventPoint::Updated, at);
    }
    void release(quint64 afterMs = 40) {
        time_ += afterMs;
        send(QEvent::TouchEnd, QEventPoint::Released, at_);
    }

private:
    static QPointingDevice *device() {
        static QPointingDevice *touch = new QPointingDevice(
            QStringLiteral("test touch screen"), 4711, QInputDevice::DeviceType::TouchScreen,
            QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 1, 0);
        return touch;
    }
    void send(QEvent::Type type, QEventPoint::State state, QPointF at) {
        at_ = at;
        QEventPoint point(1, state, at, window_->mapToGlobal(at));
        QTouchEvent event(type, device(), Qt::NoModifier, {point});
        event.setTimestamp(time_);
        QCoreApplication::sendEvent(window_, &event);
    }

    QQuickWindow *window_;
    QPointF at_;
    quint64 time_ = 100'000;
};

// The object of that name under root, through object children and visual children: list
// delegates and popups are not always object children of their view.
inline QObject *findByName(QObject *root, const QString &name) {
    if (!root) {
        return nullptr;
    }
    if (root->objectName() == name) {
        return root;
    }
    for (QObject *child : root->children()) {
        if (QObject *found = findByName(child, name)) {
            return found;
        }
    }
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems()) {
            if (child->parent() != root) {
                if (QObject *found = findByName(child, name)) {
                    return found;
                }
            }
        }
    }
    return nullptr;
}

} // namespace zv::testing
