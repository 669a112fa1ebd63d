#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace zv::testing {

namespace detail {
// QCoro::waitFor never ends its event loop when the task throws, so the failure is
// caught inside a coroutine that always finishes.
template <typename T>
QCoro::Task<std::optional<T>> captureFailure(QCoro::Task<T> task, std::exception_ptr &failure) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> captureFailure(QCoro::Task<void> task, std::exception_ptr &failure) {
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return true;
}
} // namespace detail

// Runs a task to its end on the test's event loop and returns its result
// (or rethrows its failure).
template <typename T>
T await(QCoro::Task<T> &&task) {
    std::exception_ptr failure;
    std::optional<T> result = QCoro::waitFor(detail::captureFailure(std::move(task), failure));
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*result);
}

inline void await(QCoro::Task<void> &&task) {
    std::exception_ptr failure;
    QCoro::waitFor(detail::captureFailure(std::move(task), failure));
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Spins the event loop until the condition holds or the time is up.
inline bool processEventsUntil(const std::function<bool()> &condition, int timeoutMs = 20000) {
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
