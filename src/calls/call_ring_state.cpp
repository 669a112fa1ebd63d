#include "calls/call_ring_state.h"

#include "api/async.h"
#include "api/logger.h"

#include <QPointer>

namespace zv {

CallRingState::CallRingState(std::shared_ptr<Clock> clock, bool group,
                             std::function<void()> closeAction, QObject *parent)
    : QObject(parent)
    , clock_(std::move(clock))
    , group_(group)
    , closeAction_(std::move(closeAction)) {}

CallRingState::~CallRingState() = default;

void CallRingState::startRinging(std::chrono::milliseconds timeout) {
    if (settled() || answered_) {
        return;
    }
    ringing_ = true;
    QPointer<CallRingState> self(this);
    ringTimer_ = clock_->callAfter(timeout, [self] {
        if (!self || self->settled() || !self->ringing_) {
            return;
        }
        if (self->group_) {
            self->ringing_ = false;
            self->ringTimer_.reset();
            emit self->changed();
        } else {
            self->end(CallOutcome::noAnswer);
        }
    });
    emit changed();
}

void CallRingState::end(CallOutcome outcome) {
    if (settled()) {
        return;
    }
    outcome_ = outcome;
    ringing_ = false;
    ringTimer_.reset();
    QPointer<CallRingState> self(this);
    closeTimer_ = clock_->callAfter(closeDelay, [self] {
        if (self && !self->disposed_ && self->closeAction_) {
            self->closeAction_();
        }
    });
    emit changed();
}

void CallRingState::stopRinging() {
    if (settled()) {
        return;
    }
    answered_ = true;
    ringing_ = false;
    ringTimer_.reset();
    emit changed();
}

void CallRingState::markAnswered() {
    if (settled()) {
        return;
    }
    if (!answeredAt_) {
        answeredAt_ = clock_->now();
    }
    stopRinging();
}

QCoro::Task<void> CallRingState::rejoin(std::function<QCoro::Task<void>()> action) {
    if (settled() || rejoining_) {
        co_return;
    }
    QPointer<CallRingState> self(this);
    std::shared_ptr<Clock> clock = clock_;
    rejoining_ = true;
    emit changed();
    for (int attempt = 1; attempt <= rejoinAttempts; ++attempt) {
        bool succeeded = false;
        try {
            QCoro::Task<void> attemptTask = action();
            QString message = QStringLiteral("Rejoining the call took too long");
            co_await withTimeout(std::move(attemptTask), *clock, rejoinLimit, std::move(message));
            succeeded = true;
        } catch (const std::exception &error) {
            Logger::instance().warning(QStringLiteral("Unable to rejoin the call"), error);
        }
        if (!self || self->disposed_) {
            co_return;
        }
        if (succeeded) {
            rejoining_ = false;
            emit changed();
            co_return;
        }
    }
    rejoining_ = false;
    failed_ = true;
    emit changed();
    if (closeAction_) {
        closeAction_();
    }
}

void CallRingState::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    // A disposed ring rings no more, whatever its timers would have said.
    ringing_ = false;
    ringTimer_.reset();
    closeTimer_.reset();
    emit changed();
}

} // namespace zv
