#pragma once

#include "api/async.h"
#include "api/stream_delivery_queue.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace zv {

// Keeps a listener registered while it lives; dropping it unsubscribes.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel)
        : cancel_(std::move(cancel)) {}
    Subscription(Subscription &&other) noexcept
        : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription &operator=(Subscription &&other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (cancel_) {
            std::exchange(cancel_, {})();
        }
    }

private:
    std::function<void()> cancel_;
};

// A broadcast stream that remembers the last value added. Listeners get each
// element later on their context object's thread, never inside add(), in the
// order of the adds of all streams; a listener that subscribes after an add
// sees that value only as latest().
template <typename T>
class CachedStreamController {
public:
    using Listener = std::function<void(const T &)>;
    using ErrorListener = std::function<void(const std::exception_ptr &)>;

    CachedStreamController() = default;
    CachedStreamController(const CachedStreamController &) = delete;
    CachedStreamController &operator=(const CachedStreamController &) = delete;

    const std::optional<T> &latest() const { return state_->latest; }
    // Listeners keep their subscriptions; only the remembered value goes.
    void forgetLatest() { state_->latest.reset(); }

    void add(const T &value) {
        state_->latest = value;
        if (state_->listeners.empty()) {
            return;
        }
        // One copy of the value for every listener.
        deliver([value = std::make_shared<const T>(value)](const Entry &e) {
            if (e.onValue) {
                e.onValue(*value);
            }
        });
    }

    void addError(const std::exception_ptr &error) {
        deliver([error](const Entry &e) {
            if (e.onError) {
                e.onError(error);
            }
        });
    }

    [[nodiscard]] Subscription listen(QObject *context, Listener onValue,
                                      ErrorListener onError = {}) {
        const int id = state_->nextId++;
        state_->listeners.emplace(
            id, std::make_shared<const Entry>(
                    Entry{QPointer<QObject>(context), std::move(onValue), std::move(onError)}));
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock()) {
                state->listeners.erase(id);
            }
        });
    }

    bool hasListeners() const { return !state_->listeners.empty(); }

    // Ends the waits on the stream, for an owner that goes: every next() under way is woken
    // inside this call and fails with the reason, and every later one fails at once.
    // Listeners stay subscribed.
    void close(const std::exception_ptr &reason) {
        if (state_->closedBy) {
            return;
        }
        state_->closedBy = reason;
        const auto waits = std::exchange(state_->closeWaits, {});
        for (const auto &[id, wake] : waits) {
            wake(reason);
        }
    }

    // The reason close() was given; none while open.
    const std::exception_ptr &closedBy() const { return state_->closedBy; }

    // Runs the callback inside close(); never when the stream is closed already.
    [[nodiscard]] Subscription onClose(std::function<void(const std::exception_ptr &)> callback) {
        const int id = state_->nextId++;
        state_->closeWaits.emplace(id, std::move(callback));
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock()) {
                state->closeWaits.erase(id);
            }
        });
    }

    // The next element added that the predicate accepts; fails once the stream is closed.
    QCoro::Task<T> next(std::function<bool(const T &)> accept = {}) {
        if (state_->closedBy) {
            std::rethrow_exception(state_->closedBy);
        }
        detail::CompletionSignal signal;
        std::optional<T> found;
        std::exception_ptr failure;
        auto subscription = listen(&signal, [&](const T &value) {
            if (!found && !failure && (!accept || accept(value))) {
                found = value;
                emit signal.completed();
            }
        });
        auto closing = onClose([&](const std::exception_ptr &reason) {
            if (!found && !failure) {
                failure = reason;
                emit signal.completed();
            }
        });
        co_await qCoro(&signal, &detail::CompletionSignal::completed);
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return std::move(*found);
    }

    // Ends once every value added so far has reached the listeners on this thread: they
    // are delivered through queued calls, and a queued call made now runs after them.
    QCoro::Task<void> delivered() {
        detail::CompletionSignal signal;
        QMetaObject::invokeMethod(
            &signal, [&signal] { emit signal.completed(); }, Qt::QueuedConnection);
        co_await qCoro(&signal, &detail::CompletionSignal::completed);
    }

private:
    struct Entry {
        QPointer<QObject> context;
        Listener onValue;
        ErrorListener onError;
    };
    struct State {
        std::optional<T> latest;
        // Shared, so that a delivery holds its listener while an unsubscribe drops it.
        std::map<int, std::shared_ptr<const Entry>> listeners;
        std::map<int, std::function<void(const std::exception_ptr &)>> closeWaits;
        std::exception_ptr closedBy;
        int nextId = 0;
    };

    // The listeners on this thread hear of a value through the thread's delivery queue, all
    // from one entry and in the order of the adds of every stream; a listener on another
    // thread gets a queued call of its own.
    template <typename Call>
    void deliver(Call call) {
        QThread *here = QThread::currentThread();
        bool local = false;
        for (const auto &[id, entry] : state_->listeners) {
            if (!entry->context) {
                continue;
            }
            if (entry->context->thread() == here) {
                local = true;
                continue;
            }
            std::weak_ptr<State> weak = state_;
            QMetaObject::invokeMethod(
                entry->context.data(),
                [weak, id = id, call] {
                    if (const std::shared_ptr<const Entry> e = listenerOf(weak, id)) {
                        call(*e);
                    }
                },
                Qt::QueuedConnection);
        }
        if (!local) {
            return;
        }
        // The listeners subscribed by now: every later one has a higher id.
        StreamDeliveryQueue::current().post(
            [weak = std::weak_ptr<State>(state_), end = state_->nextId, here, call] {
                for (int id = 0; id < end; ++id) {
                    const std::shared_ptr<State> state = weak.lock();
                    if (!state) {
                        return;
                    }
                    // Unsubscribed between add() and delivery: dropped.
                    const auto it = state->listeners.lower_bound(id);
                    if (it == state->listeners.end() || it->first >= end) {
                        return;
                    }
                    id = it->first;
                    const std::shared_ptr<const Entry> entry = it->second;
                    if (entry->context && entry->context->thread() == here) {
                        call(*entry);
                    }
                }
            });
    }

    static std::shared_ptr<const Entry> listenerOf(const std::weak_ptr<State> &weak, int id) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) {
            return nullptr;
        }
        const auto it = state->listeners.find(id);
        return it != state->listeners.end() ? it->second : nullptr;
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace zv
