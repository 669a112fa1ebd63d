#pragma once

#include "api/clock.h"
#include "support/next_signal.h"

#include <QObject>
#include <qcorosignal.h>

#include <algorithm>
#include <vector>

namespace zv::testing {

// A clock that only moves when the test calls advance(); sleepers and timers
// wake when the time they wait for is reached.
class FakeClock : public QObject, public Clock {
    Q_OBJECT
public:
    explicit FakeClock(QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC))
        : now_(std::move(start)) {}

    QDateTime now() const override { return now_; }

    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override {
        const QDateTime until = now_.addMSecs(duration.count());
        ++sleepers_;
        // A test that moves the clock in a loop emits advanced() again and again before a
        // sleeper's turn comes: QCoro's signal wait would run on its freed awaiter then.
        while (now_ < until) {
            co_await nextSignal(this, &FakeClock::advanced);
        }
        --sleepers_;
    }

    std::shared_ptr<void> callAfter(std::chrono::milliseconds duration,
                                    std::function<void()> callback) override {
        auto timer =
            std::make_shared<Timer>(Timer{now_.addMSecs(duration.count()), std::move(callback)});
        timers_.push_back(timer);
        return timer;
    }

    void advance(std::chrono::milliseconds by) {
        now_ = now_.addMSecs(by.count());
        std::vector<std::shared_ptr<Timer>> due;
        std::erase_if(timers_, [&](const std::weak_ptr<Timer> &weak) {
            auto timer = weak.lock();
            if (!timer) {
                return true;
            }
            if (timer->at <= now_) {
                due.push_back(timer);
                return true;
            }
            return false;
        });
        for (const auto &timer : due) {
            timer->callback();
        }
        emit advanced();
    }

    int sleepers() const { return sleepers_; }
    // Timers set with callAfter that have neither fired nor been dropped.
    int pendingTimers() const {
        return int(std::count_if(timers_.begin(), timers_.end(),
                                 [](const std::weak_ptr<Timer> &t) { return !t.expired(); }));
    }

signals:
    void advanced();

private:
    struct Timer {
        QDateTime at;
        std::function<void()> callback;
    };
    std::vector<std::weak_ptr<Timer>> timers_;
    QDateTime now_;
    int sleepers_ = 0;
};

} // namespace zv::testing
