/*
 * Turns each step of the sign-in into one JSON POST and its answer into a typed result or a
 * SignInServiceError. Requests go through post(), which folds transport failures and non-object
 * answers into unavailable and hands back the status with the object. The calling method then
 * matches status and error text, and what it does not recognise ends as unavailable too. The
 * fromJson functions check a successful answer before its values reach the caller. Nothing is
 * remembered between calls, so the caller has to pass the request id and poll token from
 * requestLoginCode back in.
 */
#include "company/signin/company_auth_api.h"

#include "company/signin/thai_mobile_number.h"

namespace zv {

namespace {

using Kind = SignInServiceErrorKind;

// A missing or non-string "error" reads as an empty string, which equals none of the codes
// compared below, so callers need not test for the field first.
QString errorOf(const QJsonObject &object) {
    return object.value(QStringLiteral("error")).toString();
}

} // namespace

QString signInServiceErrorKindName(SignInServiceErrorKind kind) {
    switch (kind) {
    case Kind::invalidPhone:
        return QStringLiteral("invalidPhone");
    case Kind::notRegistered:
        return QStringLiteral("notRegistered");
    case Kind::invalidCode:
        return QStringLiteral("invalidCode");
    case Kind::expired:
        return QStringLiteral("expired");
    case Kind::tooManyAttempts:
        return QStringLiteral("tooManyAttempts");
    case Kind::rateLimited:
        return QStringLiteral("rateLimited");
    case Kind::smsFailed:
        return QStringLiteral("smsFailed");
    case Kind::alreadyDecided:
        return QStringLiteral("alreadyDecided");
    case Kind::unavailable:
        return QStringLiteral("unavailable");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is left out.
    return QStringLiteral("unavailable");
}

// The exception text carries only the name of the kind; the wait and the attempts left have to be
// read from their accessors.
SignInServiceError::SignInServiceError(SignInServiceErrorKind kind,
                                       std::optional<qint64> retryAfter,
                                       std::optional<qint64> attemptsLeft)
    : Exception(QStringLiteral("Sign-in service error: ") + signInServiceErrorKindName(kind))
    , kind_(kind)
    , retryAfter_(retryAfter)
    , attemptsLeft_(attemptsLeft) {}

// An absent optional field keeps the struct's default, but one that is present and malformed
// rejects the whole answer. An object with only a request_id gives an sms request with resendAfter
// 60 and expiresIn 300, while an expires_in of 0 throws unavailable.
LoginCodeRequest LoginCodeRequest::fromJson(const QJsonObject &json) {
    const SignInServiceError broken(Kind::unavailable);
    LoginCodeRequest request;
    const auto requestId = jsonNonEmptyText(json.value(QStringLiteral("request_id")));
    if (!requestId) {
        throw broken;
    }
    request.requestId = *requestId;
    if (json.contains(QStringLiteral("resend_after"))) {
        const auto resendAfter = jsonInteger(json.value(QStringLiteral("resend_after")));
        if (!resendAfter || *resendAfter < 0) {
            throw broken;
        }
        request.resendAfter = *resendAfter;
    }
    // An unknown or absent channel counts as sms, so a new channel name from the service does not
    // fail the request.
    const QString channel = json.value(QStringLiteral("channel")).toString();
    request.channel = channel == QLatin1String("app")        ? LoginCodeChannel::app
                      : channel == QLatin1String("approval") ? LoginCodeChannel::approval
                                                             : LoginCodeChannel::sms;
    if (json.contains(QStringLiteral("expires_in"))) {
        const auto expiresIn = jsonInteger(json.value(QStringLiteral("expires_in")));
        if (!expiresIn || *expiresIn <= 0) {
            throw broken;
        }
        request.expiresIn = *expiresIn;
    }
    const QJsonValue pollToken = json.value(QStringLiteral("poll_token"));
    // pollApproval sends this token back, so the approval channel insists on a non-empty one. For
    // the other channels a string is kept as it is and any other type is ignored.
    if (request.channel == LoginCodeChannel::approval) {
        const auto token = jsonNonEmptyText(pollToken);
        if (!token) {
            throw broken;
        }
        request.pollToken = *token;
    } else if (pollToken.isString()) {
        request.pollToken = pollToken.toString();
    }
    return request;
}

// Token and user id are only useful together, so one missing or empty value discards the answer
// even when its status was 200.
SignInGrant SignInGrant::fromJson(const QJsonObject &json) {
    const auto token = jsonNonEmptyText(json.value(QStringLiteral("login_token")));
    const auto userId = jsonNonEmptyText(json.value(QStringLiteral("user_id")));
    if (!token || !userId) {
        throw SignInServiceError(Kind::unavailable);
    }
    return SignInGrant{*token, *userId};
}

CompanyAuthApi::CompanyAuthApi(QString baseUrl, std::shared_ptr<HttpClient> http,
                               std::shared_ptr<Clock> clock, std::chrono::milliseconds timeout)
    : baseUrl_(std::move(baseUrl))
    , http_(std::move(http))
    , clock_(std::move(clock))
    , timeout_(timeout) {}

// The path and body are taken by value so that they live in the coroutine frame and stay valid
// across the await.
QCoro::Task<std::pair<int, QJsonObject>> CompanyAuthApi::post(QString path,
                                                              QMap<QString, QString> body) {
    QJsonObject json;
    for (auto it = body.cbegin(); it != body.cend(); ++it) {
        json.insert(it.key(), it.value());
    }
    HttpResponse response;
    try {
        response = co_await postCompanyJson(http_, clock_, companyEndpointUrl(baseUrl_, path),
                                            std::move(json), timeout_);
    } catch (const std::exception &) {
        // Replacing every standard exception here gives callers one error type to handle; the
        // original text is dropped.
        throw SignInServiceError(Kind::unavailable);
    }
    const std::optional<QJsonObject> object = companyJsonObject(response);
    if (!object) {
        throw SignInServiceError(Kind::unavailable);
    }
    // An error status is returned, not thrown, because the body of a 400 or 429 holds the reason
    // that the caller needs to choose the kind.
    co_return std::pair<int, QJsonObject>(response.statusCode, *object);
}

QCoro::Task<LoginCodeRequest>
CompanyAuthApi::requestLoginCode(QString phone, std::optional<LoginCodeChannel> channel,
                                 QString deviceName) {
    const std::optional<QString> number = normalizeThaiMobileNumber(phone);
    if (!number) {
        throw SignInServiceError(Kind::invalidPhone);
    }
    QMap<QString, QString> body{{QStringLiteral("phone"), *number},
                                {QStringLiteral("device_name"), deviceName}};
    // Only an explicit sms is sent. For app, approval or no channel the field is left out, and the
    // channel that counts is the one named in the answer.
    if (channel == LoginCodeChannel::sms) {
        body.insert(QStringLiteral("channel"), QStringLiteral("sms"));
    }
    const auto [status, object] = co_await post(QStringLiteral("request"), std::move(body));
    if (status == 200) {
        co_return LoginCodeRequest::fromJson(object);
    }
    const QString error = errorOf(object);
    // An unregistered number and a malformed one share the error invalid_phone; only the reason
    // tells them apart.
    if (status == 400 && error == QLatin1String("invalid_phone")) {
        throw SignInServiceError(object.value(QStringLiteral("reason")).toString() ==
                                         QLatin1String("not_registered")
                                     ? Kind::notRegistered
                                     : Kind::invalidPhone);
    }
    if (status == 429 && error == QLatin1String("rate_limited")) {
        // A missing or negative wait becomes 60, so this error always carries a number: 0 stays 0
        // and -5 becomes 60.
        const auto retryAfter = jsonInteger(object.value(QStringLiteral("retry_after")));
        throw SignInServiceError(Kind::rateLimited,
                                 retryAfter && *retryAfter >= 0 ? *retryAfter : 60);
    }
    if (status == 502 && error == QLatin1String("sms_failed")) {
        throw SignInServiceError(Kind::smsFailed);
    }
    throw SignInServiceError(Kind::unavailable);
}

QCoro::Task<SignInGrant> CompanyAuthApi::verifyLoginCode(QString code, QString deviceName,
                                                         QString requestId) {
    QMap<QString, QString> body{{QStringLiteral("request_id"), requestId},
                                {QStringLiteral("code"), code},
                                {QStringLiteral("device_name"), deviceName}};
    const auto [status, object] = co_await post(QStringLiteral("verify"), std::move(body));
    if (status == 200) {
        co_return SignInGrant::fromJson(object);
    }
    const QString error = errorOf(object);
    if (status == 400 && error == QLatin1String("invalid_code")) {
        // Missing or negative attempts become 0, so the caller gets a number in either case: 3
        // stays 3 and -1 becomes 0.
        const auto left = jsonInteger(object.value(QStringLiteral("attempts_left")));
        throw SignInServiceError(Kind::invalidCode, std::nullopt, left && *left > 0 ? *left : 0);
    }
    if (status == 410 && error == QLatin1String("expired")) {
        throw SignInServiceError(Kind::expired);
    }
    if (status == 429 && error == QLatin1String("too_many_attempts")) {
        throw SignInServiceError(Kind::tooManyAttempts);
    }
    throw SignInServiceError(Kind::unavailable);
}

QCoro::Task<SignInGrant> CompanyAuthApi::loginWithIdCode(QString code, QString deviceName,
                                                         QString loginId) {
    // Spaces around the login ID and the code are cut off here, whereas verifyLoginCode sends its
    // code as given.
    QMap<QString, QString> body{{QStringLiteral("login_id"), loginId.trimmed()},
                                {QStringLiteral("code"), code.trimmed()},
                                {QStringLiteral("device_name"), deviceName}};
    const auto [status, object] = co_await post(QStringLiteral("login/id"), std::move(body));
    if (status == 200) {
        co_return SignInGrant::fromJson(object);
    }
    if (status == 400 && errorOf(object) == QLatin1String("invalid_code")) {
        throw SignInServiceError(Kind::invalidCode);
    }
    // The status alone is enough here: too_many_attempts is singled out and any other 429 is
    // rateLimited. The wait is passed on as read, without the fallback of 60 used elsewhere, so it
    // can be empty.
    if (status == 429) {
        const auto retryAfter = jsonInteger(object.value(QStringLiteral("retry_after")));
        throw SignInServiceError(errorOf(object) == QLatin1String("too_many_attempts")
                                     ? Kind::tooManyAttempts
                                     : Kind::rateLimited,
                                 retryAfter);
    }
    throw SignInServiceError(Kind::unavailable);
}

// Asks once; repeating is up to the caller. Denied and expired are results and not exceptions, so
// an exception leaves the state of the request unknown.
QCoro::Task<ApprovalPollResult> CompanyAuthApi::pollApproval(LoginCodeRequest request) {
    QMap<QString, QString> body{
        {QStringLiteral("request_id"), request.requestId},
        {QStringLiteral("poll_token"), request.pollToken.value_or(QString())}};
    const auto [status, object] = co_await post(QStringLiteral("approval/poll"), std::move(body));
    // A 410 and a 200 with the status "expired" lead to the same result.
    if (status == 410) {
        co_return ApprovalPollResult{LoginApprovalStatus::expired, std::nullopt};
    }
    if (status != 200) {
        throw SignInServiceError(Kind::unavailable);
    }
    const QString text = object.value(QStringLiteral("status")).toString();
    if (text == QLatin1String("pending")) {
        co_return ApprovalPollResult{LoginApprovalStatus::pending, std::nullopt};
    }
    // Only this result carries a grant. An approved answer without a token or user id throws
    // unavailable, so approved is never returned without one.
    if (text == QLatin1String("approved")) {
        co_return ApprovalPollResult{LoginApprovalStatus::approved, SignInGrant::fromJson(object)};
    }
    if (text == QLatin1String("denied")) {
        co_return ApprovalPollResult{LoginApprovalStatus::denied, std::nullopt};
    }
    if (text == QLatin1String("expired")) {
        co_return ApprovalPollResult{LoginApprovalStatus::expired, std::nullopt};
    }
    throw SignInServiceError(Kind::unavailable);
}

QString approvalDecisionName(ApprovalDecision decision) {
    return decision == ApprovalDecision::approve ? QStringLiteral("approve")
                                                 : QStringLiteral("deny");
}

QCoro::Task<void> CompanyAuthApi::decideApproval(ApprovalDecision decision, QString openIdToken,
                                                 QString requestId) {
    QMap<QString, QString> body{{QStringLiteral("request_id"), requestId},
                                {QStringLiteral("decision"), approvalDecisionName(decision)},
                                {QStringLiteral("openid_token"), openIdToken}};
    const auto [status, object] = co_await post(QStringLiteral("approval/decide"), std::move(body));
    // The content of the answer is not looked at, but post() still requires a JSON object, so a
    // 200 without one fails with unavailable.
    if (status == 200) {
        co_return;
    }
    if (status == 409) {
        throw SignInServiceError(Kind::alreadyDecided);
    }
    if (status == 410) {
        throw SignInServiceError(Kind::expired);
    }
    if (status == 429) {
        const auto retryAfter = jsonInteger(object.value(QStringLiteral("retry_after")));
        throw SignInServiceError(Kind::rateLimited,
                                 retryAfter && *retryAfter >= 0 ? *retryAfter : 60);
    }
    throw SignInServiceError(Kind::unavailable);
}

} // namespace zv
