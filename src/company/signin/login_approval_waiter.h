#pragma once

#include "api/async.h"
#include "api/clock.h"
#include "company/signin/company_auth_api.h"

#include <QDateTime>
#include <QObject>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

// The failure of a typed code when the request was denied meanwhile.
class SignInDeniedException : public Exception {
public:
    SignInDeniedException()
        : Exception(QStringLiteral("Sign-in denied")) {}
};

// Waits for a signed-in device to approve a sign-in request: while active it counts down to
// the request's expiry every second and polls the service every 3 s, and hands the grant
// of an approval on once. A code the user got meanwhile can be verified instead.
//
// Held by shared_ptr: timers and running polls keep it alive until they end.
class LoginApprovalWaiter : public QObject,
                            public std::enable_shared_from_this<LoginApprovalWaiter> {
    Q_OBJECT

public:
    using ApprovedAction = std::function<QCoro::Task<void>(SignInGrant)>;

    static constexpr std::chrono::seconds pollInterval{3};
    static constexpr std::chrono::seconds tickInterval{1};

    static std::shared_ptr<LoginApprovalWaiter> create(std::shared_ptr<CompanyAuthApi> api,
                                                       LoginCodeRequest request,
                                                       ApprovedAction onApproved,
                                                       std::shared_ptr<Clock> clock);
    ~LoginApprovalWaiter() override;

    const LoginCodeRequest &request() const { return request_; }
    LoginApprovalStatus status() const { return status_; }
    int secondsLeft() const { return secondsLeft_; }
    const std::optional<SignInServiceError> &lastError() const { return lastError_; }
    const std::optional<SignInGrant> &grant() const { return grant_; }
    bool isActive() const { return active_; }
    bool isDisposed() const { return disposed_; }
    // A poll was sent and its answer is not handled yet.
    bool isPolling() const { return pollInFlight_ != nullptr; }

    // Active while the waiting view is visible and the app in the foreground.
    void setActive(bool value);
    // Fails with the service's error, with SignInServiceError expired after the request
    // expired, and with SignInDeniedException after it was denied.
    QCoro::Task<void> verifyTypedCode(QString code, QString deviceName);
    void dispose();

signals:
    // Status, grant or last error changed.
    void changed();
    void secondsLeftChanged(int secondsLeft);

private:
    LoginApprovalWaiter(std::shared_ptr<CompanyAuthApi> api, LoginCodeRequest request,
                        ApprovedAction onApproved, std::shared_ptr<Clock> clock);

    void tick();
    void startTimers();
    void cancelTimers();
    void armCountdown();
    void armPoll();
    QCoro::Task<void> poll();
    QCoro::Task<void> pollOnce();
    QCoro::Task<void> loginIfApproved();

    std::shared_ptr<CompanyAuthApi> api_;
    LoginCodeRequest request_;
    ApprovedAction onApproved_;
    std::shared_ptr<Clock> clock_;
    QDateTime expiresAt_;
    int secondsLeft_ = 0;
    LoginApprovalStatus status_ = LoginApprovalStatus::pending;
    std::optional<SignInServiceError> lastError_;
    std::optional<SignInGrant> grant_;
    std::shared_ptr<void> pollTimer_;
    std::shared_ptr<void> countdownTimer_;
    std::shared_ptr<SharedOperation> pollInFlight_;
    bool active_ = false;
    bool verifying_ = false;
    bool loginStarted_ = false;
    bool disposed_ = false;
};

} // namespace zv
