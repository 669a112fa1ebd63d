#include "media/map_session_service.h"

#include "api/async.h"
#include "api/exception.h"
#include "api/logger.h"
#include "client/client.h"
#include "company/http/company_only_http_client.h"
#include "company_profile.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>

namespace zv {

namespace {

bool sameOrigin(const QUrl &url, const QUrl &origin) {
    return url.scheme().toLower() == origin.scheme().toLower() &&
           url.host().toLower() == origin.host().toLower() && url.port(-1) == origin.port(-1);
}

QString originText(const QUrl &origin) {
    return origin
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded);
}

} // namespace

MapSessionService::MapSessionService(QString baseUrl, TokenGetter token,
                                     std::shared_ptr<HttpClient> http, std::shared_ptr<Clock> clock,
                                     QUrl webOrigin)
    : baseUrl_(std::move(baseUrl))
    , token_(std::move(token))
    , http_(std::move(http))
    , clock_(std::move(clock))
    , webOrigin_(std::move(webOrigin)) {
    // The provider's fetch holds its own copies: it may run on after the service is gone.
    provider_ = MapSessionProvider::create(
        [baseUrl = baseUrl_, token = token_, http = http_, clock = clock_, origin = webOrigin_]() {
            return fetchSession(baseUrl, token, http, clock, origin);
        },
        clock_);
}

QCoro::Task<MapSession> MapSessionService::fetchMapSession() {
    return fetchSession(baseUrl_, token_, http_, clock_, webOrigin_);
}

QUrl MapSessionService::companyWebOrigin() {
    const QUrl service(QString::fromUtf8(profile::otpServiceUrl));
    return service.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                            QUrl::RemoveUserInfo);
}

bool MapSessionService::isAllowedTemplate(const QString &urlTemplate, const QUrl &webOrigin) {
    static const QRegularExpression tail(
        QStringLiteral("^/otp/map/tiles/\\{z\\}/\\{x\\}/\\{y\\}\\.png\\?t=[A-Za-z0-9._-]+$"));
    const QString origin = originText(webOrigin);
    if (origin.isEmpty() || !urlTemplate.startsWith(origin + QLatin1Char('/'))) {
        return false;
    }
    return tail.match(urlTemplate.mid(origin.size())).hasMatch();
}

QCoro::Task<MapSession> MapSessionService::getSession() {
    const std::shared_ptr<MapSessionProvider> provider = provider_;
    co_return co_await provider->session();
}

QCoro::Task<MapSession> MapSessionService::fetchSession(QString baseUrl, TokenGetter token,
                                                        std::shared_ptr<HttpClient> http,
                                                        std::shared_ptr<Clock> clock, QUrl origin) {
    const QDateTime started = clock->now();
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(requestLimit);

    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    const QUrl url(base + QStringLiteral("/map/session"));
    if (!url.isValid() || !sameOrigin(url, origin)) {
        throw Exception(QStringLiteral("Map host"));
    }

    const QString tokenTimedOut = QStringLiteral("Map token timed out");
    const QString openIdToken = co_await withTimeout(token(), *clock, limit, tokenTimedOut);

    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers.set("Content-Type", "application/json");
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("openid_token"), openIdToken}})
                       .toJson(QJsonDocument::Compact);
    const AbortTrigger abort;
    request.abortTrigger = abort;
    const QString unavailable = QStringLiteral("Map unavailable");
    const HttpResponse response =
        co_await withTimeout(http->send(std::move(request)), *clock, limit, unavailable, abort);
    if (response.statusCode != 200) {
        throw Exception(QStringLiteral("Map unavailable"));
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        throw Exception(QStringLiteral("Map session"));
    }
    const QJsonObject body = document.object();
    const QJsonValue templateValue = body.value(QStringLiteral("template"));
    const QJsonValue expiresValue = body.value(QStringLiteral("expires_in"));
    const double expires = expiresValue.toDouble();
    const bool integral = expiresValue.isDouble() && std::floor(expires) == expires;
    if (!templateValue.isString() || !isAllowedTemplate(templateValue.toString(), origin) ||
        !integral || expires < minExpiresIn || expires > maxExpiresIn) {
        throw Exception(QStringLiteral("Map session"));
    }
    MapSession session;
    session.tileUrlTemplate = templateValue.toString();
    session.expiresAt = started.addSecs(qint64(expires));
    co_return session;
}

std::shared_ptr<MapSessionService> mapSessionFor(Client *client, const QString &baseUrl) {
    struct Entry {
        QPointer<Client> client;
        std::shared_ptr<MapSessionService> service;
    };
    static QHash<QString, Entry> services;
    if (!client || !client->isLogged() || !client->userID() || !client->homeserver) {
        return nullptr;
    }
    // Entries of clients that have gone are dropped, so the map keeps only live accounts.
    for (auto it = services.begin(); it != services.end();) {
        it = it->client ? std::next(it) : services.erase(it);
    }
    const QString key = client->homeserver->toString() + QLatin1Char('|') + *client->userID();
    const auto found = services.constFind(key);
    if (found != services.constEnd() && found->client == client) {
        return found->service;
    }
    const QPointer<Client> weak(client);
    const QString userId = *client->userID();
    auto token = [weak, userId]() -> QCoro::Task<QString> {
        if (!weak) {
            throw Exception(QStringLiteral("The account is gone"));
        }
        const QJsonObject body;
        const std::optional<AbortTrigger> noAbort;
        const OpenIdCredentials credentials =
            co_await weak->requestOpenIdToken(userId, body, noAbort);
        co_return credentials.accessToken;
    };
    auto service = std::make_shared<MapSessionService>(
        baseUrl, std::move(token), std::make_shared<CompanyOnlyHttpClient>(client->httpClient),
        client->sharedClock());
    services.insert(key, Entry{weak, service});
    return service;
}

} // namespace zv
