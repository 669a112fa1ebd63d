#pragma once

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <memory>

namespace zv::testing {

// Awaits the object's next emission of the signal. QCoro's qCoro(object, signal) resumes
// through a queued call of its own connection: a second emission before that call runs posts
// a second call, which then runs on the awaiter the first one has already freed. This one
// takes the first emission only (a direct connection that cuts itself) and resumes through
// one queued call that holds no pointer to the awaiter, and none at all once it is gone.
template <typename T, typename Signal>
class NextSignal {
public:
    NextSignal(T *object, Signal signal)
        : object_(object)
        , signal_(signal) {}
    NextSignal(NextSignal &&) = default;
    NextSignal &operator=(NextSignal &&) = delete;
    ~NextSignal() {
        // A moved-from awaiter holds neither.
        if (connection_) {
            QObject::disconnect(*connection_);
        }
        if (alive_) {
            *alive_ = false;
        }
    }

    bool await_ready() const noexcept { return object_ == nullptr; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        const std::weak_ptr<bool> alive = alive_;
        const std::shared_ptr<QMetaObject::Connection> connection = connection_;
        T *object = object_;
        *connection_ = QObject::connect(
            object_, signal_, object_,
            [connection, alive, awaiting, object](auto &&...) {
                QObject::disconnect(*connection);
                QMetaObject::invokeMethod(
                    object,
                    [alive, awaiting] {
                        if (const auto stillWaiting = alive.lock(); stillWaiting && *stillWaiting) {
                            awaiting.resume();
                        }
                    },
                    Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }
    void await_resume() const noexcept {}

private:
    T *object_;
    Signal signal_;
    std::shared_ptr<QMetaObject::Connection> connection_ =
        std::make_shared<QMetaObject::Connection>();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <typename T, typename Signal>
NextSignal<T, Signal> nextSignal(T *object, Signal signal) {
    return NextSignal<T, Signal>(object, signal);
}

} // namespace zv::testing
