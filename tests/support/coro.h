#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <qcorotask.h>

#include <functional>

namespace zv::testing {

// Runs a task to its end on the test's event loop and returns its result
// (or rethrows its failure).
template <typename T>
T await(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

inline void await(QCoro::Task<void> &&task)
{
    QCoro::waitFor(std::move(task));
}

// Spins the event loop until the condition holds or the time is up.
inline bool processEventsUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace zv::testing
