#pragma once

#include "support/fake_http_server.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zv::testing {

class FakeHomeserver;

// The authorisation service of a media server, scripted: "POST <prefix>/sfu/get" takes
// {"room", "openid_token", "device_id"}, checks the OpenID token with the homeserver that
// handed it out, and answers {"url", "jwt"}: the media room's address and an HS256 token
// whose "sub" is "<user id>:<device id>|<room id>". An unknown token
// answers 401, a malformed body 400.
class FakeMediaServer {
public:
    explicit FakeMediaServer(const FakeHomeserver &homeserver, QString prefix = {},
                             quint16 port = 0);
    // Served by another server (the development server's company server) under the prefix.
    FakeMediaServer(const FakeHomeserver &homeserver, FakeHttpServer &host, QString prefix);

    FakeHttpServer &server() { return server_; }
    // The address the homeserver announces for this service: base URL + prefix.
    QString serviceUrl() const;
    // The media room address it answers; "ws://127.0.0.1:<port>/rtc" unless set.
    void setMediaUrl(QString url) { mediaUrl_ = std::move(url); }
    QByteArray secret() const { return secret_; }
    // The claims of a token this server signed; none for another.
    std::optional<QJsonObject> verify(const QString &jwt) const;

private:
    ScriptedResponse authorise(const RecordedRequest &request) const;

    const FakeHomeserver &homeserver_;
    std::unique_ptr<FakeHttpServer> own_;
    FakeHttpServer &server_;
    QString prefix_;
    QString mediaUrl_;
    QByteArray secret_ = QByteArrayLiteral("media-server-secret");
};

} // namespace zv::testing
