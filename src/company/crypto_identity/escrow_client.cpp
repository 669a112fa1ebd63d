#include "company/crypto_identity/escrow_client.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/http_client.h"
#include "api/open_id_credentials.h"
#include "client/client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>

namespace zv {

namespace {

const QString unavailableText = QStringLiteral("UIA unavailable");

QString withoutTrailingSlashes(QString url) {
    while (url.endsWith(QLatin1Char('/'))) {
        url.chop(1);
    }
    return url;
}

QCoro::Task<QString> requestToken(QPointer<Client> client, QString userId) {
    if (!client) {
        throw Exception(QStringLiteral("The account is gone"));
    }
    const QJsonObject body;
    const OpenIdCredentials credentials = co_await client->requestOpenIdToken(userId, body);
    co_return credentials.accessToken;
}

} // namespace

EscrowClient::EscrowClient(QString baseUrl, std::shared_ptr<HttpClient> http,
                           std::shared_ptr<Clock> clock, TokenProvider tokenProvider)
    : baseUrl_(std::move(baseUrl))
    , http_(std::move(http))
    , clock_(std::move(clock))
    , tokenProvider_(std::move(tokenProvider)) {}

QCoro::Task<QString> EscrowClient::fetchResetPassword() {
    // The client may go while the request runs; keep what the request needs.
    const std::shared_ptr<HttpClient> http = http_;
    const std::shared_ptr<Clock> clock = clock_;
    const QString base = withoutTrailingSlashes(baseUrl_);
    if (!http || !clock || !tokenProvider_ || base.isEmpty()) {
        throw CryptoIdentityStateError(unavailableText);
    }
    const std::chrono::milliseconds limit = timeout;
    QCoro::Task<QString> tokenTask = tokenProvider_();
    const QString token = co_await withTimeout(std::move(tokenTask), *clock, limit,
                                               QStringLiteral("OpenID token timed out"));
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(base + QStringLiteral("/keys/recovery/allow-reset"));
    request.headers = HttpHeaders{{"Content-Type", "application/json"}};
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("openid_token"), token}})
                       .toJson(QJsonDocument::Compact);
    QCoro::Task<HttpResponse> sent = http->send(std::move(request));
    const HttpResponse response = co_await withTimeout(std::move(sent), *clock, limit,
                                                       QStringLiteral("Reset password timed out"));
    if (response.statusCode != 200) {
        throw CryptoIdentityStateError(unavailableText);
    }
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    const QString password = document.isObject()
                                 ? document.object().value(QStringLiteral("password")).toString()
                                 : QString();
    if (password.isEmpty()) {
        throw CryptoIdentityStateError(unavailableText);
    }
    co_return password;
}

std::shared_ptr<EscrowClient> makeEscrowClient(Client &client, const QString &baseUrl) {
    const QPointer<Client> weak(&client);
    const QString userId = client.userID().value_or(QString());
    EscrowClient::TokenProvider tokens = [weak, userId] { return requestToken(weak, userId); };
    return std::make_shared<EscrowClient>(baseUrl, client.httpClient, client.sharedClock(),
                                          std::move(tokens));
}

} // namespace zv
