#include "calls/livekit_credentials.h"

#include "api/exception.h"
#include "api/http_client.h"
#include "api/logger.h"
#include "client/client.h"
#include "company_profile.h"
#include "room/room.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace zv {

namespace {

const QString fociKey = QStringLiteral("org.matrix.msc4143.rtc_foci");
const QString serviceUrlKey = QStringLiteral("livekit_service_url");

void failIfClosed(const LiveKitAuthorisationOptions &options, const QPointer<Client> &guard) {
    if (!guard || (options.isClosed && options.isClosed())) {
        throw Exception(QStringLiteral("Call was closed"));
    }
}

// The service's answer {"url", "jwt"}; none when it is not a usable one.
std::optional<std::pair<QString, QString>> readServiceAnswer(const HttpResponse &response) {
    if (response.statusCode != 200) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue url = document.object().value(QStringLiteral("url"));
    const QJsonValue jwt = document.object().value(QStringLiteral("jwt"));
    if (!url.isString() || !jwt.isString()) {
        return std::nullopt;
    }
    return std::pair{url.toString(), jwt.toString()};
}

} // namespace

QStringList liveKitServiceUrlsOf(const QJsonObject &wellKnown) {
    const QJsonValue foci = wellKnown.value(fociKey);
    QStringList urls;
    if (foci.isObject()) {
        const QJsonValue url = foci.toObject().value(serviceUrlKey);
        if (url.isString()) {
            urls.append(url.toString());
        }
    } else if (foci.isArray()) {
        for (const QJsonValue &focus : foci.toArray()) {
            const QJsonValue url = focus.toObject().value(serviceUrlKey);
            if (url.isString()) {
                urls.append(url.toString());
            }
        }
    }
    return urls;
}

QCoro::Task<QStringList> discoverLiveKitServiceUrls(Client &client) {
    QStringList urls;
    try {
        const WellKnownInfo wellKnown = co_await client.getWellKnownCached();
        urls = liveKitServiceUrlsOf(wellKnown.additionalProperties);
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Unable to read the LiveKit services"), e);
    }
    // The company's own service, built in, when the homeserver announces none.
    const QString builtIn = QString::fromUtf8(profile::livekitServiceUrl);
    if (urls.isEmpty() && !builtIn.isEmpty()) {
        urls.append(builtIn);
    }
    co_return urls;
}

QStringList usableLiveKitServiceUrls(const QStringList &discovered, const CompanyHostRule &rule) {
    QStringList usable;
    for (const QString &text : discovered) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() || !rule.allows(url) || usable.contains(text)) {
            continue;
        }
        usable.append(text);
    }
    return usable;
}

bool isUsableMediaAddress(const QString &address, const CompanyHostRule &rule) {
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("wss")) {
        url.setScheme(QStringLiteral("https"));
    } else if (scheme == QLatin1String("ws")) {
        url.setScheme(QStringLiteral("http"));
    }
    return rule.allows(url);
}

QCoro::Task<LiveKitCredentials> fetchLiveKitCredentials(Client &client, std::shared_ptr<Room> room,
                                                        LiveKitAuthorisationOptions options) {
    const QPointer<Client> guard(&client);
    failIfClosed(options, guard);
    co_await room->loadRemainingStates();
    failIfClosed(options, guard);
    if (ownCallMembership(*room, client)) {
        Logger::instance().warning(QStringLiteral(
            "User has already an active rtc membership state in this room. Resetting it now..."));
    }
    const QDateTime now = client.clock().now();
    LiveKitCredentials credentials;
    credentials.firstInCall = !hasActiveCallMembership(*room, client, now);
    for (const CallMembership &membership : getCallMemberships(*room, now)) {
        if (!membership.isOwnDevice(client)) {
            credentials.callSessionId = membership.callSessionId.value_or(QString());
            break;
        }
    }
    if (credentials.callSessionId.isEmpty()) {
        credentials.callSessionId = client.generateUniqueTransactionId();
    }

    QStringList discovered;
    if (options.discover) {
        discovered = co_await options.discover();
    } else {
        discovered = co_await discoverLiveKitServiceUrls(client);
    }
    failIfClosed(options, guard);
    const QStringList usable = usableLiveKitServiceUrls(discovered, options.hostRule);
    for (const QString &url : discovered) {
        if (!usable.contains(url)) {
            Logger::instance().warning(
                QStringLiteral("A LiveKit service outside the company servers is passed over"),
                url);
        }
    }
    if (usable.isEmpty()) {
        throw Exception(QStringLiteral("This server does not support livekit calls!"));
    }
    for (const QString &url : usable) {
        credentials.preferredFoci.append(LiveKitFocus{QStringLiteral("livekit"), url, room->id()});
    }

    const QString userId = client.userID().value_or(QString());
    const OpenIdCredentials token = co_await client.requestOpenIdToken(userId);
    failIfClosed(options, guard);
    const QJsonObject body{{QStringLiteral("room"), room->id()},
                           {QStringLiteral("openid_token"), token.toJson()},
                           {QStringLiteral("device_id"), client.deviceID().value_or(QString())}};
    const QByteArray bodyBytes = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const std::shared_ptr<HttpClient> http = client.httpClient;
    for (const QString &url : usable) {
        failIfClosed(options, guard);
        QString base = url;
        while (base.endsWith(u'/')) {
            base.chop(1);
        }
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(base + QStringLiteral("/sfu/get"));
        request.headers.set(QByteArrayLiteral("Content-Type"),
                            QByteArrayLiteral("application/json"));
        request.body = bodyBytes;
        std::optional<HttpResponse> response;
        try {
            response = co_await http->send(std::move(request));
        } catch (const std::exception &e) {
            Logger::instance().debug(QStringLiteral("A LiveKit service did not answer"), e);
        }
        if (!guard || (options.isClosed && options.isClosed())) {
            continue;
        }
        const auto answer = response ? readServiceAnswer(*response) : std::nullopt;
        if (answer && !isUsableMediaAddress(answer->first, options.hostRule)) {
            // The media would go to a server the company does not run.
            Logger::instance().warning(
                QStringLiteral("A media server outside the company servers is passed over"),
                answer->first);
            continue;
        }
        if (answer) {
            credentials.url = answer->first;
            credentials.jwt = answer->second;
            co_return credentials;
        }
    }
    throw Exception(
        QStringLiteral("Unable to authenticate to any of the visible LiveKit instances!"));
}

} // namespace zv
