/*
 * Provides the real-time clock: one instance built on first use and shared, with waits that rest
 * on Qt timers and so need a running event loop.
 */
#include "api/clock.h"

#include <QTimer>
#include <qcorotimer.h>

namespace zv {

namespace {
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override {
        // A zero or negative wait completes without suspending.
        if (duration.count() > 0) {
            co_await QCoro::sleepFor(duration);
        }
    }
};
} // namespace

std::shared_ptr<void> Clock::callAfter(std::chrono::milliseconds duration,
                                       std::function<void()> callback) {
    // The handle owns the timer, so dropping its last copy destroys the timer and the callback can
    // no longer run.
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(callback));
    timer->start(duration);
    return timer;
}

std::shared_ptr<Clock> Clock::system() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace zv
