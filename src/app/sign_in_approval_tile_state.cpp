/*
 * Runs a one-second countdown for a sign-in request while its tile is visible. Changes of the
 * request, the decision, the geometry or the page go through scheduleCheck(), which joins them
 * into one check() on the event loop. check() stops the timer and starts it again if it is still
 * needed; tick() then re-arms itself until no seconds are left. Leaving the front stops the timer
 * at once, without waiting for a check.
 */
#include "app/sign_in_approval_tile_state.h"

#include <QTimer>

namespace zv {

SignInApprovalTileState::SignInApprovalTileState(std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , clock_(clock ? std::move(clock) : Clock::system())
    , now_(clock_->now()) {
    scheduleCheck();
}

SignInApprovalTileState::~SignInApprovalTileState() {
    *alive_ = false;
}

void SignInApprovalTileState::setRequest(LoginApprovalRequest request) {
    request_ = std::move(request);
    scheduleCheck();
}

void SignInApprovalTileState::setDecidedHere(int status) {
    setDecidedHere(std::optional(LoginApprovalStatus(status)));
}

void SignInApprovalTileState::setDecidedHere(std::optional<LoginApprovalStatus> status) {
    decidedHere_ = status;
    scheduleCheck();
}

void SignInApprovalTileState::setGeometry(const QRectF &tile, const QRectF &viewport) {
    tile_ = tile;
    viewport_ = viewport;
    scheduleCheck();
}

void SignInApprovalTileState::setActive(bool active) {
    active_ = active;
    scheduleCheck();
}

void SignInApprovalTileState::setPageCurrent(bool current) {
    pageCurrent_ = current;
    scheduleCheck();
}

void SignInApprovalTileState::onLifecycleChanged(Qt::ApplicationState state) {
    lifecycle_ = state;
    if (state == Qt::ApplicationActive) {
        scheduleCheck();
    } else {
        stopTimer();
    }
}

bool SignInApprovalTileState::isVisible() const {
    // Until a first state is reported, the app counts as in front.
    const bool inFront = !lifecycle_ || *lifecycle_ == Qt::ApplicationActive;
    // An empty rectangle intersects nothing, so the tile counts as hidden until its geometry is
    // set.
    return tile_.intersects(viewport_) && active_ && pageCurrent_ && inFront;
}

LoginApprovalStatus SignInApprovalTileState::effectiveStatus() const {
    return decidedHere_ ? *decidedHere_ : request_.effectiveStatus(now_);
}

void SignInApprovalTileState::scheduleCheck() {
    if (checkScheduled_) {
        return;
    }
    checkScheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    // After the frame that lays the tile out.
    QTimer::singleShot(0, this, [this, alive] {
        if (alive.expired()) {
            return;
        }
        // Cleared before check() runs, so that a change made by a listener of its signals can
        // queue another check.
        checkScheduled_ = false;
        check();
    });
}

void SignInApprovalTileState::check() {
    stopTimer();
    if (!isVisible()) {
        return;
    }
    // Read before now_ moves on, to notice a request that ran out while no timer was running:
    // pending at the old time, no longer pending at the new one.
    const bool wasPending = effectiveStatus() == LoginApprovalStatus::pending;
    now_ = clock_->now();
    emit ticked();
    if (effectiveStatus() == LoginApprovalStatus::pending) {
        std::weak_ptr<bool> alive = alive_;
        timer_ = clock_->callAfter(std::chrono::seconds(1), [this, alive] {
            if (!alive.expired()) {
                tick();
            }
        });
        emit tickingChanged();
    } else if (wasPending && request_.status == LoginApprovalStatus::pending) {
        emit rebuildRequested();
    }
}

void SignInApprovalTileState::tick() {
    timer_.reset();
    now_ = clock_->now();
    emit ticked();
    // The last tick arms no new timer. timer_ is already empty here, so listeners of
    // tickingChanged read ticking() as false.
    if (secondsLeft() == 0) {
        emit tickingChanged();
        emit rebuildRequested();
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    timer_ = clock_->callAfter(std::chrono::seconds(1), [this, alive] {
        if (!alive.expired()) {
            tick();
        }
    });
}

void SignInApprovalTileState::stopTimer() {
    // ticking() reads this handle, so the signal goes out only if a timer was really set.
    if (timer_) {
        timer_.reset();
        emit tickingChanged();
    }
}

} // namespace zv
