#pragma once

#include "api/logger.h"

#include <QFuture>
#include <QList>
#include <QPromise>
#include <QThreadPool>
#include <qcorofuture.h>
#include <qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace zv {

// Runs the work on the global thread pool and gives its result, or rethrows its failure, on
// the awaiting thread. What the work logs is kept and added to the awaiting thread's log when
// it is done, so its lines reach the app's log in their place.
// A pool thread allocates from a malloc arena of its own: the short-lived memory of a large
// piece of work (a parsed answer of megabytes) does not end up among what the UI thread keeps.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work>> onThreadPool(Work work) {
    using Result = std::invoke_result_t<Work>;
    struct Outcome {
        QPromise<Result> promise;
        QList<LogEvent> logged;
    };
    auto outcome = std::make_shared<Outcome>();
    QFuture<Result> future = outcome->promise.future();
    outcome->promise.start();
    const LogLevel level = Logger::instance().level;
    QThreadPool::globalInstance()->start([outcome, work = std::move(work), level]() mutable {
        Logger &log = Logger::instance();
        const LogLevel poolLevel = std::exchange(log.level, level);
        auto listener = std::exchange(log.listener, nullptr);
        auto console = std::exchange(log.console, nullptr);
        QList<LogEvent> earlier = std::exchange(log.entries, {});
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                outcome->promise.addResult(work());
            }
        } catch (...) {
            outcome->promise.setException(std::current_exception());
        }
        outcome->logged = std::exchange(log.entries, std::move(earlier));
        log.level = poolLevel;
        log.listener = std::move(listener);
        log.console = std::move(console);
        outcome->promise.finish();
    });
    // Replayed before the result or the failure is handed on.
    const auto replayLog = [&outcome] {
        for (const LogEvent &event : std::as_const(outcome->logged)) {
            Logger::instance().add(event);
        }
    };
    if constexpr (std::is_void_v<Result>) {
        try {
            co_await future;
        } catch (...) {
            replayLog();
            throw;
        }
        replayLog();
    } else {
        std::optional<Result> result;
        try {
            result = co_await future;
        } catch (...) {
            replayLog();
            throw;
        }
        replayLog();
        co_return std::move(*result);
    }
}

} // namespace zv
