#pragma once

#include "api/clock.h"
#include "api/http_client.h"
#include "media/map_session_provider.h"

#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace zv {

class Client;

// The company map tile session of one signed-in account: POST "<base>/map/session" with a
// fresh OpenID token, the answer checked so that tiles come only from the company web
// host, cached until a minute before it expires with one fetch shared by all who ask.
class MapSessionService {
public:
    using TokenGetter = std::function<QCoro::Task<QString>()>;

    static constexpr std::chrono::seconds requestLimit{20};
    static constexpr int minExpiresIn = 61;
    static constexpr int maxExpiresIn = 43200;

    // webOrigin: the scheme, host and port tiles and sessions may come from.
    MapSessionService(QString baseUrl, TokenGetter token, std::shared_ptr<HttpClient> http,
                      std::shared_ptr<Clock> clock, QUrl webOrigin = companyWebOrigin());

    // The cached session, else one shared fetch. Fails with "Map host", "Map unavailable",
    // "Map session" or the token's failure.
    QCoro::Task<MapSession> getSession();
    QCoro::Task<MapSession> fetchMapSession();

    const std::shared_ptr<HttpClient> &httpClient() const { return http_; }
    const std::shared_ptr<Clock> &clock() const { return clock_; }
    const std::shared_ptr<MapSessionProvider> &provider() const { return provider_; }

    // The company web host of this build: the origin of its company service address.
    static QUrl companyWebOrigin();
    // "https://" (the origin's scheme) + the web host + "/otp/map/tiles/{z}/{x}/{y}.png?t="
    // + one or more of A-Z a-z 0-9 . _ -.
    static bool isAllowedTemplate(const QString &urlTemplate, const QUrl &webOrigin);

private:
    static QCoro::Task<MapSession> fetchSession(QString baseUrl, TokenGetter token,
                                                std::shared_ptr<HttpClient> http,
                                                std::shared_ptr<Clock> clock, QUrl origin);

    QString baseUrl_;
    TokenGetter token_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<Clock> clock_;
    QUrl webOrigin_;
    std::shared_ptr<MapSessionProvider> provider_;
};

// The session service of a signed-in client, one per homeserver and user id for the whole
// process; an entry made for another client object is replaced. None while the client is
// signed out. baseUrl: the company service address (setting otpServiceUrl).
std::shared_ptr<MapSessionService> mapSessionFor(Client *client, const QString &baseUrl);

} // namespace zv
