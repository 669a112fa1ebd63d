#pragma once

#include "api/clock.h"
#include "room/call_summary.h"

#include <QDateTime>
#include <QObject>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

// Whether an outgoing call is ringing, answered, rejoining, failed or over, for one call page.
// Once an outcome is set the page closes itself after closeDelay by running the close action.
class CallRingState : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds closeDelay{2000};
    static constexpr std::chrono::milliseconds rejoinLimit{25000};
    static constexpr int rejoinAttempts = 2;

    CallRingState(std::shared_ptr<Clock> clock, bool group, std::function<void()> closeAction,
                  QObject *parent = nullptr);
    ~CallRingState() override;

    bool group() const { return group_; }
    bool ringing() const { return ringing_; }
    bool rejoining() const { return rejoining_; }
    bool disposed() const { return disposed_; }
    bool failed() const { return failed_; }
    bool answered() const { return answered_; }
    std::optional<QDateTime> answeredAt() const { return answeredAt_; }
    std::optional<CallOutcome> outcome() const { return outcome_; }

    // Rings for the timeout: a group call then only stops ringing, a direct call ends
    // unanswered.
    void startRinging(std::chrono::milliseconds timeout);
    void end(CallOutcome outcome);
    void stopRinging();
    void markAnswered();
    // Tries the action twice, each for at most rejoinLimit; after two failures the call has
    // failed and the close action hangs up.
    QCoro::Task<void> rejoin(std::function<QCoro::Task<void>()> action);
    void dispose();

signals:
    void changed();

private:
    bool settled() const { return disposed_ || outcome_.has_value(); }

    std::shared_ptr<Clock> clock_;
    bool group_ = false;
    std::function<void()> closeAction_;
    bool ringing_ = false;
    bool rejoining_ = false;
    bool disposed_ = false;
    bool failed_ = false;
    bool answered_ = false;
    std::optional<QDateTime> answeredAt_;
    std::optional<CallOutcome> outcome_;
    std::shared_ptr<void> ringTimer_;
    std::shared_ptr<void> closeTimer_;
};

} // namespace zv
