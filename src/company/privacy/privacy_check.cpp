/*
 * Asks the company server whether another user takes messages and calls, and shares the answers
 * among callers. getFresh() looks at kept answers, then at a check already running for that user,
 * and only then starts check(), which calls checkPrivacy() and stores a usable answer with its
 * expiry. A failed check hands its waiters the default of both allowed and is not kept, so a later
 * call asks again.
 */
#include "company/privacy/privacy_check.h"

#include "api/async.h"
#include "client/client.h"
#include "company/api/company_json.h"
#include "company/api/company_openid.h"

namespace zv {

// The lookup compares own user ids, so a client that signs in as another user does not get the
// answers given to the previous one.
PrivacyCheckCache &PrivacyCheckCache::of(Client &client) {
    const QString own = client.userID().value_or(QString());
    for (PrivacyCheckCache *existing :
         client.findChildren<PrivacyCheckCache *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (existing->ownUserId_ == own) {
            return *existing;
        }
    }
    return *new PrivacyCheckCache(client, own);
}

PrivacyCheckCache::PrivacyCheckCache(Client &client, QString ownUserId)
    : QObject(&client)
    , client_(client)
    , ownUserId_(std::move(ownUserId))
    , baseUrl_(companyServiceUrl()) {}

QCoro::Task<PrivacyCheckResult> PrivacyCheckCache::getFresh(QString userId) {
    const auto kept = results_.constFind(userId);
    if (kept != results_.constEnd() && client_.clock().now() < kept->expiry) {
        co_return kept->result;
    }
    auto running = running_.constFind(userId);
    if (running == running_.constEnd()) {
        auto result = std::make_shared<PrivacyCheckResult>();
        std::shared_ptr<SharedOperation> operation =
            SharedOperation::start(check(QPointer<PrivacyCheckCache>(this), userId, result));
        // A check that ended without suspending has already tried to remove its entry. Inserting
        // one now would leave it in running_, and once the kept answer expired, calls would get
        // this old result instead of a new check.
        if (operation->done()) {
            co_return *result;
        }
        running = running_.insert(userId, Running{std::move(operation), result});
    }
    // A copy, because check() removes the hash entry before the waiters resume.
    const Running shared = *running;
    co_await shared.operation->wait();
    co_return *shared.result;
}

QCoro::Task<void> PrivacyCheckCache::check(QPointer<PrivacyCheckCache> self, QString userId,
                                           std::shared_ptr<PrivacyCheckResult> result) {
    const QString baseUrl = self->baseUrl_;
    QPointer<Client> client(&self->client_);
    const std::optional<PrivacyCheckResult> answer =
        co_await checkPrivacy(*client, baseUrl, userId);
    if (!self) {
        co_return;
    }
    self->running_.remove(userId);
    if (answer) {
        *result = *answer;
        const auto lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(resultLifetime);
        self->results_.insert(
            userId, Kept{*answer, self->client_.clock().now().addMSecs(lifetime.count())});
    }
}

QCoro::Task<std::optional<PrivacyCheckResult>> checkPrivacy(Client &client, QString baseUrl,
                                                            QString userId) {
    try {
        // Both are taken before the first wait, so the request after the token uses these and not
        // the client.
        std::shared_ptr<HttpClient> http = client.httpClient;
        std::shared_ptr<Clock> clock = client.sharedClock();
        const QString token = co_await freshCompanyOpenIdToken(client);
        QJsonObject body{{QStringLiteral("user_id"), userId},
                         {QStringLiteral("openid_token"), token}};
        const QUrl url = companyEndpointUrl(baseUrl, QStringLiteral("privacy/check"));
        const HttpResponse response =
            co_await postCompanyJson(http, clock, url, std::move(body), companyRequestTimeout);
        const std::optional<QJsonObject> answer = companyJsonObject(response);
        if (response.statusCode != 200 || !answer) {
            co_return std::nullopt;
        }
        const QJsonValue messages = answer->value(QStringLiteral("messages"));
        const QJsonValue calls = answer->value(QStringLiteral("calls"));
        // Both fields must be real booleans: an answer with only messages set to false counts as
        // no answer, not as a refusal of messages.
        if (!messages.isBool() || !calls.isBool()) {
            co_return std::nullopt;
        }
        co_return PrivacyCheckResult{messages.toBool(), calls.toBool()};
    } catch (...) {
    }
    co_return std::nullopt;
}

} // namespace zv
