#include "fake_media_server.h"

#include "fake_homeserver.h"
#include "fake_jwt.h"

#include <QJsonDocument>

namespace zv::testing {

FakeMediaServer::FakeMediaServer(const FakeHomeserver &homeserver, QString prefix, quint16 port)
    : homeserver_(homeserver)
    , own_(std::make_unique<FakeHttpServer>(port))
    , server_(*own_)
    , prefix_(std::move(prefix)) {
    server_.route("POST", prefix_ + QStringLiteral("/sfu/get"),
                  [this](const RecordedRequest &request) { return authorise(request); });
}

FakeMediaServer::FakeMediaServer(const FakeHomeserver &homeserver, FakeHttpServer &host,
                                 QString prefix)
    : homeserver_(homeserver)
    , server_(host)
    , prefix_(std::move(prefix)) {
    server_.route("POST", prefix_ + QStringLiteral("/sfu/get"),
                  [this](const RecordedRequest &request) { return authorise(request); });
}

QString FakeMediaServer::serviceUrl() const {
    return server_.baseUrl().toString() + prefix_;
}

std::optional<QJsonObject> FakeMediaServer::verify(const QString &jwt) const {
    return verifyTestJwt(secret_, jwt);
}

ScriptedResponse FakeMediaServer::authorise(const RecordedRequest &request) const {
    const QJsonDocument document = QJsonDocument::fromJson(request.body);
    const QJsonObject body = document.object();
    const QString room = body.value(QStringLiteral("room")).toString();
    const QString device = body.value(QStringLiteral("device_id")).toString();
    const QJsonObject openId = body.value(QStringLiteral("openid_token")).toObject();
    if (!document.isObject() || room.isEmpty() || device.isEmpty()) {
        return ScriptedResponse::matrixError(400, QStringLiteral("M_BAD_JSON"),
                                             QStringLiteral("room, openid_token and device_id"));
    }
    const std::optional<QString> userId =
        homeserver_.openIdUserId(openId.value(QStringLiteral("access_token")).toString());
    if (!userId) {
        return ScriptedResponse::matrixError(401, QStringLiteral("M_UNKNOWN_TOKEN"),
                                             QStringLiteral("Unknown OpenID token"));
    }
    // The room rides in the subject's place of the test token's claims as "sub|room".
    const QString jwt = signTestJwt(secret_, *userId + u':' + device + u'|' + room);
    const QString url = mediaUrl_.isEmpty()
                            ? QStringLiteral("ws://127.0.0.1:%1/rtc").arg(server_.port())
                            : mediaUrl_;
    return ScriptedResponse::json(
        QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("jwt"), jwt}});
}

} // namespace zv::testing
