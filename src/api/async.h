#pragma once

#include "api/clock.h"
#include "api/exception.h"
#include "api/http_client.h"
#include "api/logger.h"

#include <QObject>
#include <qcorosignal.h>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace zv {

// A wait that ran out of time.
class TimeoutException : public Exception {
public:
    using Exception::Exception;
};

namespace detail {
class CompletionSignal : public QObject {
    Q_OBJECT
signals:
    void completed();
};

template <typename T>
struct RaceState {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    bool timedOut = false;
    CompletionSignal signal;

    void finish() {
        done = true;
        emit signal.completed();
    }
};

template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, std::shared_ptr<RaceState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            auto value = co_await std::move(task);
            if (!state->done) {
                state->value = std::move(value);
            }
        }
    } catch (...) {
        if (!state->done) {
            state->error = std::current_exception();
        }
    }
    if (!state->done) {
        state->finish();
    }
}
} // namespace detail

// Awaits the task for at most the duration; after that the wait fails with a
// TimeoutException carrying the message, while the task runs on by itself.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, Clock &clock, std::chrono::milliseconds duration,
                           QString message) {
    auto state = std::make_shared<detail::RaceState<T>>();
    std::weak_ptr<detail::RaceState<T>> weak = state;
    auto timer = clock.callAfter(duration, [weak] {
        if (auto s = weak.lock(); s && !s->done) {
            s->timedOut = true;
            s->finish();
        }
    });
    detail::settle(std::move(task), state);
    if (!state->done) {
        co_await qCoro(&state->signal, &detail::CompletionSignal::completed);
    }
    timer.reset();
    if (state->timedOut) {
        throw TimeoutException(message);
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*state->value);
    }
}

// The same for a request sent with the trigger: running out of time also aborts the
// request, so that it gives up its connection instead of holding it until it ends.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> request, Clock &clock, std::chrono::milliseconds duration,
                           QString message, AbortTrigger abort) {
    try {
        co_return co_await withTimeout(std::move(request), clock, duration, std::move(message));
    } catch (const TimeoutException &) {
        abort.abort();
        throw;
    }
}

// Starts the task without waiting for it; a failure is only logged.
inline void runDetached(QCoro::Task<void> task) {
    [](QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const std::exception &e) {
            Logger::instance().error(QStringLiteral("Error thrown in root zone"), e);
        } catch (...) {
            Logger::instance().error(QStringLiteral("Error thrown in root zone"),
                                     QStringLiteral("unknown error"));
        }
    }(std::move(task));
}

} // namespace zv

namespace zv {

// An operation that several callers may wait for: it runs once, detached from
// whoever started it, and every waiter gets its outcome.
class SharedOperation {
public:
    static std::shared_ptr<SharedOperation> start(QCoro::Task<void> task) {
        auto operation = std::shared_ptr<SharedOperation>(new SharedOperation());
        run(std::move(task), operation);
        return operation;
    }

    bool done() const { return done_; }

    // Completes when the operation has; rethrows its failure.
    QCoro::Task<void> wait() {
        // Hold this object while suspended: its starter may drop it meanwhile.
        auto self = self_.lock();
        if (!done_) {
            co_await qCoro(&signal_, &detail::CompletionSignal::completed);
        }
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

private:
    SharedOperation() = default;

    static QCoro::Task<void> run(QCoro::Task<void> task, std::shared_ptr<SharedOperation> self) {
        self->self_ = self;
        try {
            co_await std::move(task);
        } catch (...) {
            self->error_ = std::current_exception();
        }
        self->done_ = true;
        emit self->signal_.completed();
    }

    std::weak_ptr<SharedOperation> self_;
    bool done_ = false;
    std::exception_ptr error_;
    detail::CompletionSignal signal_;
};

} // namespace zv
