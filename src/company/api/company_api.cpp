/*
 * Holds the connection of one signed-in client to the company server. Requests other than sign-in
 * decisions go through post(), which adds an OpenID token, sends the JSON and returns the answer's
 * object or throws a CompanyApiError. The token and the whoami answer are cached with an expiry,
 * each filled by a fetch that concurrent callers share, and a 401 seen by post() drops both.
 * Coroutines that touch members after a wait hold a shared pointer to the object, which keeps it
 * alive until they end.
 */
#include "company/api/company_api.h"

#include "api/endpoint_answer.h"
#include "api/format_exception.h"
#include "api/on_thread_pool.h"
#include "client/client.h"
#include "company/api/company_openid.h"
#include "company/signin/company_auth_api.h"

#include <QHash>
#include <QJsonArray>
#include <QPointer>

namespace zv {

// The base is built before the members, so the message copies the error text before it is moved.
// With the error "busy" and status 503 the message is "Company API error: busy (503)".
CompanyApiError::CompanyApiError(QString error, std::optional<int> status,
                                 std::optional<qint64> retryAfter)
    : Exception(
          QStringLiteral("Company API error: ") + error +
          (status ? QStringLiteral(" (") + QString::number(*status) + QLatin1Char(')') : QString()))
    , error_(std::move(error))
    , status_(status)
    , retryAfter_(retryAfter) {}

CompanyWhoami CompanyWhoami::fromJson(const QJsonObject &json) {
    const QJsonValue userId = json.value(QStringLiteral("user_id"));
    const QJsonValue isAdmin = json.value(QStringLiteral("is_admin"));
    const QJsonValue isApprover = json.value(QStringLiteral("is_approver"));
    if (!userId.isString() || !isAdmin.isBool() || !isApprover.isBool()) {
        throw FormatException(QStringLiteral("Invalid company whoami answer"));
    }
    CompanyWhoami whoami;
    whoami.userId = userId.toString();
    whoami.isAdmin = isAdmin.toBool();
    whoami.isApprover = isApprover.toBool();
    // Neither of these two keys is required: anything but true means no owner, and an unset report
    // count is treated by fetchWhoami() differently from 0.
    whoami.isOwner = json.value(QStringLiteral("is_owner")) == QJsonValue(true);
    whoami.openReports = jsonInteger(json.value(QStringLiteral("open_reports")));
    return whoami;
}

CompanyApi::CompanyApi(QString baseUrl, std::shared_ptr<HttpClient> http, TokenGetter tokenGetter,
                       std::shared_ptr<Clock> clock)
    : baseUrl_(std::move(baseUrl))
    , http_(std::move(http))
    , tokenGetter_(std::move(tokenGetter))
    , clock_(std::move(clock)) {}

// Gives the same object for a client as long as its bearer token and the service address stay the
// same; otherwise a new one replaces the entry and starts with empty caches. The table is static
// and has no lock, so calls must come from one thread.
std::shared_ptr<CompanyApi> CompanyApi::of(Client &client) {
    struct Entry {
        QPointer<Client> client;
        std::optional<QString> accessToken;
        QString baseUrl;
        std::shared_ptr<CompanyApi> api;
    };
    static QHash<const Client *, Entry> entries;
    // Entries of clients that are gone are dropped here, so a new client at a reused
    // address never gets an old object.
    for (auto it = entries.begin(); it != entries.end();) {
        it = it->client.isNull() ? entries.erase(it) : std::next(it);
    }
    // The address of the settings, as every other company service reads it: another one
    // makes another API.
    const QString baseUrl = companyServiceUrl();
    auto found = entries.find(&client);
    if (found != entries.end() && found->accessToken == client.bearerToken &&
        found->baseUrl == baseUrl) {
        return found->api;
    }
    QPointer<Client> weak(&client);
    // The API object can outlive the client, so the getter keeps a QPointer, which turns null on
    // deletion, and asks for the user id at each request.
    TokenGetter getter = [weak](AbortTrigger abort) -> QCoro::Task<OpenIdCredentials> {
        QPointer<Client> target = weak;
        if (!target || !target->userID()) {
            throw Exception(QStringLiteral("The account is not signed in"));
        }
        co_return co_await target->requestOpenIdToken(*target->userID(), QJsonObject(),
                                                      std::move(abort));
    };
    auto api = std::make_shared<CompanyApi>(baseUrl, client.httpClient, std::move(getter),
                                            client.options().clock);
    entries.insert(&client, Entry{weak, client.bearerToken, baseUrl, api});
    return api;
}

QCoro::Task<void> CompanyApi::deleteDevices(QStringList deviceIds) {
    QJsonObject body{{QStringLiteral("device_ids"), QJsonArray::fromStringList(deviceIds)}};
    co_await post(QStringLiteral("devices/delete"), std::move(body));
}

QCoro::Task<QJsonObject> CompanyApi::post(QString path, QJsonObject body) {
    auto self = shared_from_this();
    HttpResponse response;
    try {
        const QString token = co_await openIdToken();
        body.insert(QStringLiteral("openid_token"), token);
        response = co_await postCompanyJson(http_, clock_, companyEndpointUrl(baseUrl_, path),
                                            std::move(body), companyRequestTimeout);
    } catch (...) {
        // A failure to get the token and a failure to send both end in this one error, without the
        // cause.
        throw CompanyApiError::unavailable();
    }
    // A large answer (the employees of a big company) is read on the pool, not on the
    // thread that draws the pages.
    std::optional<QJsonObject> object;
    if (response.body.size() >= answerReadOnPoolFrom) {
        auto read = [response] { return companyJsonObject(response); };
        object = co_await onThreadPool(std::move(read));
    } else {
        object = companyJsonObject(response);
    }
    if (!object) {
        throw CompanyApiError::unavailable();
    }
    if (response.statusCode >= 200 && response.statusCode <= 299) {
        co_return *object;
    }
    // The next call then fetches a new token, and the next whoami() asks the server again; this
    // call is not repeated and still throws.
    if (response.statusCode == 401) {
        token_.reset();
        whoami_.reset();
    }
    const QJsonValue error = object->value(QStringLiteral("error"));
    const QJsonValue retryAfter = object->value(QStringLiteral("retry_after"));
    // An error answer whose keys have the wrong type is treated as malformed, and its status is
    // not passed on.
    if ((!error.isUndefined() && !error.isString()) ||
        (!retryAfter.isUndefined() && !jsonInteger(retryAfter))) {
        throw CompanyApiError::unavailable();
    }
    throw CompanyApiError(error.isString() ? error.toString() : QStringLiteral("unavailable"),
                          response.statusCode, jsonInteger(retryAfter));
}

QCoro::Task<SignInRequestsOverview> CompanyApi::fetchSignInRequests() {
    auto self = shared_from_this();
    const QJsonObject body;
    const QJsonObject answer =
        co_await runCompanyCall(post(QStringLiteral("admin/approvals"), body));
    // Read outside runCompanyCall, so a FormatException or std::range_error from the reader
    // reaches the caller as it is.
    SignInRequestsOverview overview = SignInRequestsOverview::fromJson(answer);
    if (pendingSignInCount_ != overview.pending.size()) {
        pendingSignInCount_ = int(overview.pending.size());
        emit changed();
    }
    co_return overview;
}

QCoro::Task<void> CompanyApi::decideSignInRequest(QString requestId, ApprovalDecision decision) {
    auto self = shared_from_this();
    QString token;
    try {
        token = co_await openIdToken();
    } catch (const std::exception &) {
        // SignInRequestsModel::decide() sorts failures by SignInServiceError, so a missing token
        // is turned into that type here.
        throw SignInServiceError(SignInServiceErrorKind::unavailable);
    }
    CompanyAuthApi api(baseUrl_, http_, clock_, companyRequestTimeout);
    co_await api.decideApproval(decision, token, requestId);
}

QCoro::Task<QString> CompanyApi::openIdToken() {
    auto self = shared_from_this();
    if (token_ && clock_->now() < tokenExpiry_) {
        const QString token = *token_;
        co_return token;
    }
    std::shared_ptr<SharedOperation> fetch = tokenFetch_;
    if (!fetch) {
        fetch = SharedOperation::start(fetchToken());
        // A fetch that ended without suspending has already cleared tokenFetch_; stored now, it
        // would stay there and later callers would wait on it instead of fetching.
        if (!fetch->done()) {
            tokenFetch_ = fetch;
        }
    }
    co_await fetch->wait();
    // A 401 to another call can clear the token between the end of the fetch and this line.
    if (!token_) {
        throw Exception(QStringLiteral("No OpenID token"));
    }
    const QString token = *token_;
    co_return token;
}

QCoro::Task<void> CompanyApi::fetchToken() {
    auto self = shared_from_this();
    try {
        // The lifetime counts from before the request, so the wait is part of it: asked at
        // 12:00:00 and answered at 12:00:04 with 3600 s, the token is used until 13:00:00.
        const QDateTime started = clock_->now();
        const AbortTrigger abort;
        QCoro::Task<OpenIdCredentials> request = tokenGetter_(abort);
        const OpenIdCredentials credentials = co_await withTimeout(
            std::move(request), *clock_, companyRequestTimeout,
            QStringLiteral("The OpenID token request did not end in time"), abort);
        token_ = credentials.accessToken;
        tokenExpiry_ = started.addSecs(credentials.expiresIn);
    } catch (...) {
        tokenFetch_.reset();
        throw;
    }
    tokenFetch_.reset();
}

// A forced call skips the cached answer but still joins a fetch already running.
QCoro::Task<CompanyWhoami> CompanyApi::whoami(bool force) {
    auto self = shared_from_this();
    if (!force && whoami_ && clock_->now() < whoamiExpiry_) {
        const CompanyWhoami cached = *whoami_;
        co_return cached;
    }
    std::shared_ptr<SharedOperation> fetch = whoamiFetch_;
    if (!fetch) {
        fetch = SharedOperation::start(fetchWhoami());
        if (!fetch->done()) {
            whoamiFetch_ = fetch;
        }
    }
    co_await fetch->wait();
    if (!whoami_) {
        throw CompanyApiError::unavailable();
    }
    const CompanyWhoami cached = *whoami_;
    co_return cached;
}

QCoro::Task<void> CompanyApi::fetchWhoami() {
    auto self = shared_from_this();
    try {
        auto call = [](std::shared_ptr<CompanyApi> api) -> QCoro::Task<CompanyWhoami> {
            const QJsonObject answer = co_await api->post(QStringLiteral("admin/whoami"));
            co_return CompanyWhoami::fromJson(answer);
        };
        QCoro::Task<CompanyWhoami> running = runCompanyCall(call(self));
        const CompanyWhoami whoami = co_await std::move(running);
        whoami_ = whoami;
        whoamiExpiry_ = clock_->now().addSecs(whoamiLifetime.count());
        // An administrator's answer without a report count leaves the last count alone; for a user
        // who is no administrator it becomes 0.
        if (whoami.isAdmin && whoami.openReports) {
            setOpenReportCount(static_cast<int>(*whoami.openReports));
        } else if (!whoami.isAdmin) {
            setOpenReportCount(0);
        }
    } catch (const CompanyApiError &error) {
        // Too many requests (429) says nothing about the user, so the earlier answer is kept;
        // other statuses drop it. The exception goes on either way.
        if (error.status() != 429) {
            whoami_.reset();
        }
        whoamiFetch_.reset();
        throw;
    }
    whoamiFetch_.reset();
}

// Returns early on an equal count, so listeners are not woken when nothing changed.
void CompanyApi::setOpenReportCount(int count) {
    if (count == openReportCount_) {
        return;
    }
    openReportCount_ = count;
    emit changed();
}

} // namespace zv
