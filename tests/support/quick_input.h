#pragma once

// Pointer input into a shown QQuickWindow, as the window system delivers it. Suites that use
// this link Qt6::QuickTest.

#include "support/coro.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointF>
#include <QQuickWindow>
#include <QWheelEvent>
#include <QtGui/qtestsupport_gui.h>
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

// One notch of a mouse wheel (120 up, -120 down) at the scene point of the window.
inline void sendWheel(QQuickWindow *window, QPointF scene, int angleDeltaY) {
    ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(window));
    QWheelEvent event(scene, window->mapToGlobal(scene), QPoint(), QPoint(0, angleDeltaY),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

// The touch screen the tests' fingers are on: QTest::touchEvent(window, touchScreen()) sends
// touch points through the window system's path, with its own timestamps.
inline QPointingDevice *touchScreen() {
    static QPointingDevice *const device = QTest::createTouchDevice();
    return device;
}

} // namespace zv::testing
