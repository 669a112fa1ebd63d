/*
 * Waits for a sign-in to be approved by polling the service on one timer while another counts down
 * the request's lifetime, and accepts a typed code as a second way to the same grant.
 * setActive(true) starts both timers and an immediate poll; the timers re-arm themselves while the
 * status is pending, and going inactive stops them. pollInFlight_ and verifying_ keep a poll and a
 * code check from running side by side. Whichever obtains the grant, loginIfApproved passes it on.
 * The coroutines hold a shared_ptr to the waiter and check disposed_ after requests, since
 * dispose() may have run meanwhile.
 */
#include "company/signin/login_approval_waiter.h"

namespace zv {

std::shared_ptr<LoginApprovalWaiter>
LoginApprovalWaiter::create(std::shared_ptr<CompanyAuthApi> api, LoginCodeRequest request,
                            ApprovedAction onApproved, std::shared_ptr<Clock> clock) {
    return std::shared_ptr<LoginApprovalWaiter>(new LoginApprovalWaiter(
        std::move(api), std::move(request), std::move(onApproved), std::move(clock)));
}

// The expiry time is computed from the members clock_ and request_, as the parameters have been
// moved from, so both members have to be declared before expiresAt_.
LoginApprovalWaiter::LoginApprovalWaiter(std::shared_ptr<CompanyAuthApi> api,
                                         LoginCodeRequest request, ApprovedAction onApproved,
                                         std::shared_ptr<Clock> clock)
    : api_(std::move(api))
    , request_(std::move(request))
    , onApproved_(std::move(onApproved))
    , clock_(std::move(clock))
    , expiresAt_(clock_->now().addSecs(request_.expiresIn))
    , secondsLeft_(static_cast<int>(request_.expiresIn)) {}

LoginApprovalWaiter::~LoginApprovalWaiter() = default;

void LoginApprovalWaiter::tick() {
    const qint64 leftMs = clock_->now().msecsTo(expiresAt_);
    // Rounds up, so 0 appears only once the time has run out: 1500 ms gives (1500 + 999) / 1000 =
    // 2, and 1 ms still gives 1.
    const int seconds = leftMs < 1 ? 0 : static_cast<int>((leftMs + 999) / 1000);
    if (seconds != secondsLeft_) {
        secondsLeft_ = seconds;
        emit secondsLeftChanged(seconds);
    }
    // A running poll or code check may still bring an approval, so expiry is held back until it
    // has ended.
    if (seconds == 0 && status_ == LoginApprovalStatus::pending && !pollInFlight_ && !verifying_) {
        status_ = LoginApprovalStatus::expired;
        cancelTimers();
        emit changed();
    }
}

void LoginApprovalWaiter::armCountdown() {
    std::weak_ptr<LoginApprovalWaiter> weak = weak_from_this();
    countdownTimer_ = clock_->callAfter(tickInterval, [weak] {
        if (auto self = weak.lock()) {
            // The handle of the fired timer is dropped first, because startTimers takes a set
            // handle for a running countdown.
            self->countdownTimer_.reset();
            self->tick();
            if (!self->disposed_ && self->active_ &&
                self->status_ == LoginApprovalStatus::pending) {
                self->armCountdown();
            }
        }
    });
}

void LoginApprovalWaiter::armPoll() {
    std::weak_ptr<LoginApprovalWaiter> weak = weak_from_this();
    pollTimer_ = clock_->callAfter(pollInterval, [weak] {
        if (auto self = weak.lock()) {
            self->pollTimer_.reset();
            if (!self->disposed_ && self->active_ &&
                self->status_ == LoginApprovalStatus::pending && !self->verifying_) {
                // Arming before polling makes the interval run from start to start. If an answer
                // takes longer than that, the next poll() returns at once because of
                // pollInFlight_.
                self->armPoll();
                runDetached(self->poll());
            }
        }
    });
}

void LoginApprovalWaiter::startTimers() {
    if (disposed_ || !active_ || status_ != LoginApprovalStatus::pending) {
        return;
    }
    if (!countdownTimer_) {
        armCountdown();
    }
    if (!pollTimer_ && !verifying_) {
        armPoll();
    }
}

void LoginApprovalWaiter::cancelTimers() {
    pollTimer_.reset();
    countdownTimer_.reset();
}

void LoginApprovalWaiter::setActive(bool value) {
    if (disposed_ || value == active_) {
        return;
    }
    active_ = value;
    cancelTimers();
    if (!active_) {
        return;
    }
    // Catches up on the time spent inactive: a request that ran out meanwhile becomes expired here
    // and is not polled again, unless a poll is still in flight.
    tick();
    // A poll already under way can bring the approval while the waiter is inactive.
    // loginIfApproved held the grant back then, so the login is started now.
    if (status_ == LoginApprovalStatus::approved) {
        runDetached(loginIfApproved());
    } else if (status_ == LoginApprovalStatus::pending) {
        startTimers();
        runDetached(poll());
    }
}

QCoro::Task<void> LoginApprovalWaiter::poll() {
    auto self = shared_from_this();
    if (disposed_ || !active_ || verifying_ || pollInFlight_) {
        co_return;
    }
    tick();
    if (status_ == LoginApprovalStatus::pending) {
        // Run as a shared operation so that verifyTypedCode can wait for this same poll through
        // pollInFlight_.
        auto operation = SharedOperation::start(pollOnce());
        pollInFlight_ = operation;
        try {
            co_await operation->wait();
        } catch (...) {
        }
        pollInFlight_.reset();
    }
    if (!disposed_) {
        // Expiry was held back during the request, so it is checked again now that pollInFlight_
        // is empty.
        tick();
    }
}

QCoro::Task<void> LoginApprovalWaiter::pollOnce() {
    auto self = shared_from_this();
    try {
        const ApprovalPollResult result = co_await api_->pollApproval(request_);
        if (disposed_) {
            co_return;
        }
        // Pending after pending stays silent, but pending after an error is reported because the
        // error has gone.
        const bool changes = result.status != status_ || lastError_.has_value();
        status_ = result.status;
        lastError_.reset();
        if (result.grant) {
            grant_ = result.grant;
        }
        if (status_ != LoginApprovalStatus::pending) {
            cancelTimers();
        }
        if (changes) {
            emit changed();
        }
    } catch (const SignInServiceError &error) {
        if (disposed_) {
            co_return;
        }
        // A failure leaves status and timers alone, so polling goes on, and several unavailable
        // answers in a row emit changed() only once.
        const bool sameKind = lastError_ && lastError_->kind() == error.kind();
        lastError_ = error;
        if (!sameKind) {
            emit changed();
        }
        co_return;
    }
    co_await loginIfApproved();
}

QCoro::Task<void> LoginApprovalWaiter::loginIfApproved() {
    auto self = shared_from_this();
    if (disposed_ || !active_ || verifying_ || loginStarted_ || !grant_) {
        co_return;
    }
    // Set before the await, so a poll and a typed code that both get here cannot start two logins.
    loginStarted_ = true;
    const SignInGrant grant = *grant_;
    co_await onApproved_(grant);
}

QCoro::Task<void> LoginApprovalWaiter::verifyTypedCode(QString code, QString deviceName) {
    auto self = shared_from_this();
    verifying_ = true;
    pollTimer_.reset();
    std::exception_ptr failure;
    bool normalEnd = false;
    try {
        // The running poll may already bring the decision, so it is awaited first. If it delivers
        // a grant, the typed code is not sent at all.
        if (auto running = pollInFlight_) {
            try {
                co_await running->wait();
            } catch (...) {
            }
        }
        if (disposed_) {
            verifying_ = false;
            co_return;
        }
        if (status_ == LoginApprovalStatus::expired) {
            throw SignInServiceError(SignInServiceErrorKind::expired);
        }
        if (status_ == LoginApprovalStatus::denied) {
            // Said out loud: otherwise the typed code would end with no word at all.
            throw SignInDeniedException();
        }
        if (!grant_) {
            const SignInGrant grant =
                co_await api_->verifyLoginCode(code, deviceName, request_.requestId);
            if (disposed_) {
                verifying_ = false;
                co_return;
            }
            grant_ = grant;
            status_ = LoginApprovalStatus::approved;
            lastError_.reset();
            cancelTimers();
            emit changed();
        }
        normalEnd = true;
    } catch (const SignInServiceError &error) {
        if (!disposed_ && error.kind() == SignInServiceErrorKind::expired &&
            status_ != LoginApprovalStatus::expired) {
            status_ = LoginApprovalStatus::expired;
            cancelTimers();
            emit changed();
        }
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    // Both steps come before the rethrow, so after a wrong code the still pending waiter gets back
    // the poll timer that was dropped above.
    verifying_ = false;
    startTimers();
    if (failure) {
        std::rethrow_exception(failure);
    }
    // The login runs outside the try block, so an error from onApproved_ reaches the caller
    // without being mistaken for an expired code.
    if (normalEnd) {
        co_await loginIfApproved();
    }
}

void LoginApprovalWaiter::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    countdownTimer_.reset();
    pollTimer_.reset();
    // The seconds-left listeners, then every other one: nobody hears a disposed waiter.
    disconnect(this, &LoginApprovalWaiter::secondsLeftChanged, nullptr, nullptr);
    disconnect(this, nullptr, nullptr, nullptr);
}

} // namespace zv
