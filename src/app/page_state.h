#pragma once

#include "api/cached_stream_controller.h"
#include "api/exception.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zv {

class Client;

// A field without a value at creation that is set exactly once, in init.
class LateFieldError : public Exception {
public:
    explicit LateFieldError(QString message)
        : Exception(std::move(message)) {}
};

template <typename T>
class LateField {
public:
    void set(T value) {
        if (value_) {
            throw LateFieldError(QStringLiteral("A late field was set twice"));
        }
        value_ = std::move(value);
    }
    bool isSet() const { return value_.has_value(); }
    T &get() {
        check();
        return *value_;
    }
    const T &get() const {
        check();
        return *value_;
    }
    T &operator*() { return get(); }
    const T &operator*() const { return get(); }
    T *operator->() { return &get(); }
    const T *operator->() const { return &get(); }

private:
    void check() const {
        if (!value_) {
            throw LateFieldError(QStringLiteral("A late field was read before it was set"));
        }
    }

    std::optional<T> value_;
};

// A callback of a state on an object that the state may replace during its life (the
// active client's service, the router): adding it again removes it from the object it was
// on, and releasing removes it from the object it is on now.
class HeldListener {
public:
    HeldListener() = default;
    HeldListener(const HeldListener &) = delete;
    HeldListener &operator=(const HeldListener &) = delete;
    ~HeldListener() { release(); }

    // `remove` takes the callback off `object` again.
    void attach(const void *object, std::function<void()> remove) {
        release();
        object_ = object;
        remove_ = std::move(remove);
    }
    void attach(const void *object, Subscription subscription) {
        auto held = std::make_shared<Subscription>(std::move(subscription));
        attach(object, [held] { held->cancel(); });
    }
    void release() {
        object_ = nullptr;
        if (remove_) {
            std::exchange(remove_, {})();
        }
    }
    const void *object() const { return object_; }

private:
    const void *object_ = nullptr;
    std::function<void()> remove_;
};

// The base of the controllers behind pages and views that keep working data between two
// drawings. One lifecycle for all of them:
//  - create: the initial values, nothing else;
//  - init (once): late fields, listeners, subscriptions, timers (`onInit`);
//  - dependencies changed: `setActiveClient`, which restarts the client-bound work only for
//    another client object (`onActiveClientChanged`);
//  - inputs changed: the state compares each input with the last (`inputChanged`);
//  - dispose (once): the held timers are cancelled first, then `release` frees the rest in
//    the state's own order, then the base drops what it holds and bumps the generation.
// Work that ends later (an awaited call, a callback after the frame, a timer) holds a
// `Ticket` and does nothing once the state is gone or its generation moved on.
class PageState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit PageState(QObject *parent = nullptr);
    ~PageState() override;

    void init();
    // Runs once; a second call does nothing.
    Q_INVOKABLE void dispose();
    bool initialised() const { return initialised_; }
    bool disposed() const { return disposed_; }
    // Attached: not disposed. A state is mounted from creation until dispose, so work that
    // its constructor starts may apply its results.
    bool mounted() const { return !disposed_; }

    quint64 generation() const { return generation_; }
    // Work started before drops its result.
    void bumpGeneration() { ++generation_; }

    // What asynchronous work checks when it ends.
    class Ticket {
    public:
        Ticket() = default;
        bool current() const {
            return state_ && state_->mounted() && state_->generation_ == generation_;
        }
        explicit operator bool() const { return current(); }

    private:
        friend class PageState;
        Ticket(const PageState *state, quint64 generation)
            : state_(state)
            , generation_(generation) {}
        QPointer<const PageState> state_;
        quint64 generation_ = 0;
    };
    Ticket ticket() const { return Ticket(this, generation_); }

    // Runs the work after the current frame: on a later turn of the event loop, only while
    // the state is mounted and its generation is the one of now.
    void afterFrame(std::function<void()> work);

    // The active client of the accounts (none without one). Another object than the last
    // restarts the state's client-bound work; the same object does nothing.
    void setActiveClient(std::shared_ptr<Client> client);
    const std::shared_ptr<Client> &activeClient() const { return activeClient_; }

    // An input of the view: true (and the new value kept) when it differs from the last.
    template <typename T>
    static bool inputChanged(T &held, const T &next) {
        if (held == next) {
            return false;
        }
        held = next;
        return true;
    }

signals:
    void disposing();

protected:
    virtual void onInit() {}
    virtual void onActiveClientChanged(const std::shared_ptr<Client> &previous) {
        Q_UNUSED(previous);
    }
    // Frees what the state holds, in its own order, after the held timers were cancelled.
    virtual void release() {}

    // A timer (a clock's `callAfter` handle) that dispose cancels before anything else.
    void holdTimer(std::shared_ptr<void> &timer) { timers_.push_back(&timer); }

private:
    std::shared_ptr<Client> activeClient_;
    bool initialised_ = false;
    bool disposed_ = false;
    quint64 generation_ = 0;
    std::vector<std::shared_ptr<void> *> timers_;
};

} // namespace zv
