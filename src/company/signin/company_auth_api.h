#pragma once

#include "api/clock.h"
#include "api/exception.h"
#include "api/http_client.h"
#include "company/api/company_json.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace zv {

enum class SignInServiceErrorKind {
    invalidPhone,
    notRegistered,
    invalidCode,
    expired,
    tooManyAttempts,
    rateLimited,
    smsFailed,
    alreadyDecided,
    unavailable,
};

QString signInServiceErrorKindName(SignInServiceErrorKind kind);

// A refusal or failure of the sign-in service.
class SignInServiceError : public Exception {
public:
    explicit SignInServiceError(SignInServiceErrorKind kind,
                                std::optional<qint64> retryAfter = std::nullopt,
                                std::optional<qint64> attemptsLeft = std::nullopt);

    SignInServiceErrorKind kind() const { return kind_; }
    // Seconds; for rateLimited, and tooManyAttempts of the login ID sign-in.
    const std::optional<qint64> &retryAfter() const { return retryAfter_; }
    // For invalidCode of "verify".
    const std::optional<qint64> &attemptsLeft() const { return attemptsLeft_; }

private:
    SignInServiceErrorKind kind_;
    std::optional<qint64> retryAfter_;
    std::optional<qint64> attemptsLeft_;
};

// Where the code of a request went: by SMS, to the user's signed-in devices, or nowhere
// because a signed-in device has to approve the sign-in.
enum class LoginCodeChannel { sms, app, approval };

struct LoginCodeRequest {
    QString requestId;
    qint64 resendAfter = 60;
    LoginCodeChannel channel = LoginCodeChannel::sms;
    qint64 expiresIn = 300;
    std::optional<QString> pollToken;

    // Fails with SignInServiceError unavailable when a rule is broken.
    static LoginCodeRequest fromJson(const QJsonObject &json);
    bool operator==(const LoginCodeRequest &) const = default;
};

// What the service hands out for a Matrix login of type "org.matrix.login.jwt".
struct SignInGrant {
    QString loginToken;
    QString userId;

    // Fails with SignInServiceError unavailable without a token or user id.
    static SignInGrant fromJson(const QJsonObject &json);
    bool operator==(const SignInGrant &) const = default;
};

enum class LoginApprovalStatus { pending, approved, denied, expired };

// What an approver decides about a sign-in request; its name is the text sent as "decision".
enum class ApprovalDecision { approve, deny };

QString approvalDecisionName(ApprovalDecision decision);

struct ApprovalPollResult {
    LoginApprovalStatus status = LoginApprovalStatus::pending;
    std::optional<SignInGrant> grant;
};

// The company sign-in service, for a device that is not signed in yet: no token is sent.
class CompanyAuthApi {
public:
    CompanyAuthApi(QString baseUrl, std::shared_ptr<HttpClient> http,
                   std::shared_ptr<Clock> clock = Clock::system(),
                   std::chrono::milliseconds timeout = companyRequestTimeout);

    // The status and the JSON object of the answer, whatever the status; anything that is
    // no JSON object fails with unavailable.
    QCoro::Task<std::pair<int, QJsonObject>> post(QString path, QMap<QString, QString> body);

    // Fails with invalidPhone, before sending, for a number that is no Thai mobile number.
    QCoro::Task<LoginCodeRequest>
    requestLoginCode(QString phone, std::optional<LoginCodeChannel> channel, QString deviceName);
    QCoro::Task<SignInGrant> verifyLoginCode(QString code, QString deviceName, QString requestId);
    QCoro::Task<SignInGrant> loginWithIdCode(QString code, QString deviceName, QString loginId);
    QCoro::Task<ApprovalPollResult> pollApproval(LoginCodeRequest request);
    // An approver's decision, with the approver's OpenID token. Fails with alreadyDecided
    // (409), expired (410), rateLimited (429, with the server's retry_after, else 60) or
    // unavailable.
    QCoro::Task<void> decideApproval(ApprovalDecision decision, QString openIdToken,
                                     QString requestId);

private:
    QString baseUrl_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds timeout_;
};

} // namespace zv
