#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <qcorotask.h>
#include <qcorotimer.h>

#include <chrono>

namespace zv {

// A long loop's share of the UI thread: once `budget` has passed since the loop began or last
// paused, due() holds, and pause() lets the event loop run what waits (input, painting,
// timers) before the loop goes on. Whoever pauses checks afterwards that what it works on is
// still there.
class TimeSlice {
public:
    static constexpr std::chrono::milliseconds defaultBudget{10};

    explicit TimeSlice(std::chrono::milliseconds budget = defaultBudget)
        : budget_(budget) {
        since_.start();
    }
    bool due() const { return since_.elapsed() >= budget_.count(); }
    QCoro::Task<void> pause() {
        QTimer turn;
        turn.setSingleShot(true);
        turn.start(0);
        co_await turn;
        since_.restart();
    }

private:
    QElapsedTimer since_;
    std::chrono::milliseconds budget_;
};

} // namespace zv
