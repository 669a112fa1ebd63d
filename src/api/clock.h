#pragma once

#include <QDateTime>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace zv {

// Source of the current time and of waits, so tests can drive time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual QCoro::Task<void> sleep(std::chrono::milliseconds duration) = 0;
    // Runs the callback once after the duration, on the calling thread, unless
    // the returned handle was dropped first. The default waits in real time.
    [[nodiscard]] virtual std::shared_ptr<void> callAfter(std::chrono::milliseconds duration,
                                                          std::function<void()> callback);

    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

    // The real clock, shared by everything that is not given another one.
    static std::shared_ptr<Clock> system();
};

} // namespace zv
