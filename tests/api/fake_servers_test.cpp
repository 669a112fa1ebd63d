#include "support/coro.h"
#include "support/fake_company_dev_commands.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"
#include "support/fake_http_server.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpSocket>

#include <gtest/gtest.h>
#include <memory>

namespace zv::testing {
namespace {

struct Answer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

QJsonArray timelineEvents(const Answer &sync, const QString &roomId) {
    return sync.json()
        .value(QStringLiteral("rooms"))
        .toObject()
        .value(QStringLiteral("join"))
        .toObject()
        .value(roomId)
        .toObject()
        .value(QStringLiteral("timeline"))
        .toObject()
        .value(QStringLiteral("events"))
        .toArray();
}

class FakeServersTest : public ::testing::Test {
protected:
    FakeServersTest() { nam.setProxy(QNetworkProxy::NoProxy); }

    QNetworkReply *start(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
                         const HttpHeaders &headers = {}) {
        QNetworkRequest request(url);
        for (const auto &[name, value] : headers.list()) {
            request.setRawHeader(name, value);
        }
        return nam.sendCustomRequest(request, method, body);
    }

    Answer finish(QNetworkReply *reply) {
        const std::unique_ptr<QNetworkReply> owned(reply);
        EXPECT_TRUE(processEventsUntil([reply] { return reply->isFinished(); }));
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(),
                reply->readAll()};
    }

    Answer fetch(const QByteArray &method, const QUrl &url, const QByteArray &body = {},
                 const HttpHeaders &headers = {}) {
        return finish(start(method, url, body, headers));
    }

    QUrl url(const FakeHttpServer &server, const QString &pathAndQuery) {
        return QUrl(server.baseUrl().toString() + pathAndQuery);
    }

    QNetworkAccessManager nam;
};

TEST_F(FakeServersTest, RoutesByDecodedSegmentsWithLaterRoutesFirst) {
    FakeHttpServer server;
    ASSERT_TRUE(server.isListening());
    const auto echo = [](const char *name) {
        return [name](const RecordedRequest &request) {
            QJsonObject params;
            for (auto it = request.params.cbegin(); it != request.params.cend(); ++it) {
                params.insert(it.key(), it.value());
            }
            return ScriptedResponse::json(
                QJsonObject{{QStringLiteral("route"), name}, {QStringLiteral("params"), params}});
        };
    };
    server.route("PUT", QStringLiteral("/rooms/{roomId}/send/{type}/{txnId}"), echo("send"));
    server.route("*", QStringLiteral("/media/*"), echo("media-any"));
    server.route("GET", QStringLiteral("/media/config"), echo("media-config"));

    struct Case {
        const char *name;
        QByteArray method;
        QString path;
        int status;
        QString route;
        QJsonObject params;
    };
    const Case cases[] = {
        {"captures decoded segments, an encoded slash stays inside",
         "PUT",
         QStringLiteral("/rooms/%21abc%3Aexample.org/send/m.room.message/t%2F1"),
         200,
         QStringLiteral("send"),
         {{QStringLiteral("roomId"), QStringLiteral("!abc:example.org")},
          {QStringLiteral("type"), QStringLiteral("m.room.message")},
          {QStringLiteral("txnId"), QStringLiteral("t/1")}}},
        {"later exact route wins over earlier wildcard",
         "GET",
         QStringLiteral("/media/config"),
         200,
         QStringLiteral("media-config"),
         {}},
        {"wildcard takes the rest for any method",
         "POST",
         QStringLiteral("/media/upload/a%20b"),
         200,
         QStringLiteral("media-any"),
         {{QStringLiteral("*"), QStringLiteral("upload/a%20b")}}},
        {"method must match", "GET", QStringLiteral("/rooms/x/send/t/1"), 404, {}, {}},
        {"segment count must match", "PUT", QStringLiteral("/rooms/x/send/t"), 404, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = fetch(c.method, url(server, c.path));
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 404) {
            EXPECT_EQ(
                answer.json(),
                (QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_UNRECOGNIZED")},
                             {QStringLiteral("error"), QStringLiteral("Unrecognized request")}}));
        } else {
            EXPECT_EQ(answer.json().value(QStringLiteral("route")).toString(), c.route);
            EXPECT_EQ(answer.json().value(QStringLiteral("params")).toObject(), c.params);
        }
    }
}

TEST_F(FakeServersTest, RecordsRequestsAndServesQueuedAnswersInOrder) {
    FakeHttpServer server;
    server.route("POST", QStringLiteral("/upload/{name}"), [](const RecordedRequest &) {
        return ScriptedResponse::raw("from route", "text/plain");
    });
    server.enqueue("POST", QStringLiteral("/upload/a b"), ScriptedResponse::raw("first", {}, 201));
    server.enqueue("POST", QStringLiteral("/upload/a b"), ScriptedResponse::empty(429));
    QList<RecordedRequest> signalled;
    QObject::connect(&server, &FakeHttpServer::requestReceived,
                     [&signalled](const RecordedRequest &request) { signalled.append(request); });

    const QUrl target = url(server, QStringLiteral("/upload/a%20b?filename=x%26y.png&n=1"));
    const QByteArray body = R"({"k":"ภาษาไทย"})";
    const HttpHeaders headers{{"Authorization", "Bearer tok"}, {"X-Custom", "v1"}};
    const Answer first = fetch("POST", target, body, headers);
    const Answer second = fetch("POST", target, body, headers);
    const Answer third = fetch("POST", target, body, headers);
    EXPECT_EQ(first.status, 201);
    EXPECT_EQ(first.body, "first");
    EXPECT_EQ(second.status, 429);
    EXPECT_EQ(third.status, 200);
    EXPECT_EQ(third.body, "from route");

    ASSERT_EQ(server.requestCount(), 3);
    EXPECT_EQ(server.requestCount(QStringLiteral("/upload/a b")), 3);
    EXPECT_EQ(server.requestCount(QStringLiteral("/other")), 0);
    EXPECT_EQ(signalled.size(), 3);
    const RecordedRequest request = server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, QStringLiteral("/upload/a%20b"));
    EXPECT_EQ(request.decodedPath, QStringLiteral("/upload/a b"));
    EXPECT_EQ(request.rawQuery, QStringLiteral("filename=x%26y.png&n=1"));
    EXPECT_EQ(request.queryValue(QStringLiteral("filename")), QStringLiteral("x&y.png"));
    EXPECT_EQ(request.params.value(QStringLiteral("name")), QStringLiteral("a b"));
    EXPECT_EQ(request.headers.value("x-custom"), QByteArray("v1"));
    EXPECT_EQ(request.accessToken(), QStringLiteral("tok"));
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.json().value(QStringLiteral("k")).toString(), QStringLiteral("ภาษาไทย"));

    server.clearRequests();
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(FakeServersTest, DelaysAndDropsAnswers) {
    FakeHttpServer server;
    server.route("GET", QStringLiteral("/slow"), [](const RecordedRequest &) {
        ScriptedResponse response = ScriptedResponse::json(QJsonObject{{"ok", true}});
        response.delayMs = 40;
        return response;
    });
    server.route("GET", QStringLiteral("/drop"),
                 [](const RecordedRequest &) { return ScriptedResponse::drop(); });

    QElapsedTimer timer;
    timer.start();
    const Answer slow = fetch("GET", url(server, QStringLiteral("/slow")));
    EXPECT_GE(timer.elapsed(), 40);
    EXPECT_EQ(slow.status, 200);
    EXPECT_EQ(slow.json(), (QJsonObject{{"ok", true}}));

    const Answer dropped = fetch("GET", url(server, QStringLiteral("/drop")));
    EXPECT_NE(dropped.error, QNetworkReply::NoError);
    EXPECT_EQ(dropped.status, 0);

    // The server keeps serving after a dropped connection.
    EXPECT_EQ(fetch("GET", url(server, QStringLiteral("/slow"))).status, 200);
}

TEST_F(FakeServersTest, HeldRequestIsAnsweredLaterAndAGoneClientIsIgnored) {
    FakeHttpServer server;
    QList<Responder> held;
    server.routeDeferred(
        "GET", QStringLiteral("/poll"),
        [&held](const RecordedRequest &, Responder responder) { held.append(responder); });

    QNetworkReply *answered = start("GET", url(server, QStringLiteral("/poll")));
    ASSERT_TRUE(processEventsUntil([&] { return held.size() == 1; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(answered->isFinished());
    EXPECT_TRUE(held[0].connected());
    held[0].respond(ScriptedResponse::json(QJsonObject{{"n", 1}}));
    held[0].respond(ScriptedResponse::json(QJsonObject{{"n", 2}}));
    const Answer answer = finish(answered);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.json(), (QJsonObject{{"n", 1}}));

    QNetworkReply *aborted = start("GET", url(server, QStringLiteral("/poll")));
    ASSERT_TRUE(processEventsUntil([&] { return held.size() == 2; }));
    aborted->abort();
    delete aborted;
    ASSERT_TRUE(processEventsUntil([&] { return !held[1].connected(); }));
    held[1].respond(ScriptedResponse::json(QJsonObject{{"late", true}}));

    QNetworkReply *next = start("GET", url(server, QStringLiteral("/poll")));
    ASSERT_TRUE(processEventsUntil([&] { return held.size() == 3; }));
    held[2].respond(ScriptedResponse::empty(204));
    EXPECT_EQ(finish(next).status, 204);
}

TEST_F(FakeServersTest, CountsConnectionsAndHonoursConnectionClose) {
    FakeHttpServer server;
    server.route("*", QStringLiteral("/*"),
                 [](const RecordedRequest &) { return ScriptedResponse::empty(204); });
    FakeHttpServer untouched;
    EXPECT_EQ(untouched.connectionCount(), 0);

    EXPECT_EQ(fetch("GET", url(server, QStringLiteral("/a"))).status, 204);
    EXPECT_EQ(fetch("GET", url(server, QStringLiteral("/b"))).status, 204);
    EXPECT_EQ(server.connectionCount(), 1);

    const HttpHeaders close{{"Connection", "close"}};
    EXPECT_EQ(fetch("GET", url(server, QStringLiteral("/c")), {}, close).status, 204);
    EXPECT_EQ(fetch("GET", url(server, QStringLiteral("/d"))).status, 204);
    EXPECT_EQ(server.connectionCount(), 2);
    EXPECT_EQ(untouched.connectionCount(), 0);
}

TEST_F(FakeServersTest, ReadsChunkedAndPipelinedRequestsOffTheWire) {
    FakeHttpServer server;
    server.route("POST", QStringLiteral("/echo"), [](const RecordedRequest &request) {
        return ScriptedResponse::raw(request.body, "text/plain");
    });
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "5\r\nhello\r\n6; ext=1\r\n world\r\n0\r\n\r\n"
                 "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\n"
                 "abc");
    QByteArray received;
    ASSERT_TRUE(processEventsUntil([&] {
        received += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }));
    received += socket.readAll();
    EXPECT_TRUE(received.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(received.contains("Content-Length: 11\r\n\r\nhello world"));
    EXPECT_TRUE(received.endsWith("Connection: close\r\n\r\nabc"));
    EXPECT_EQ(server.requestCount(), 2);
}

// The development server's commands over loopback play the signed-in phone: they decide the
// waiting sign-in and approve the newest QR code, where no terminal feeds standard input.
TEST_F(FakeServersTest, DevCommandsOverLoopbackApproveWaitingSignInsAndQrCodes) {
    FakeCompanyServer company;
    FakeCompanyDevCommands commands(company);
    const QString bob = QStringLiteral("@bob:localhost");
    company.addEmployee(QStringLiteral("0923456789"), bob);
    company.setApprovalRequired(QStringLiteral("0923456789"));
    const QString base = company.baseUrl().toString();
    const auto dev = [&](const QString &command) {
        return fetch("GET", url(company.server(), QStringLiteral("/dev/") + command));
    };

    const Answer early = dev(QStringLiteral("approve"));
    EXPECT_EQ(early.status, 409);
    EXPECT_FALSE(early.json().value("done").toBool());
    EXPECT_EQ(dev(QStringLiteral("qr?user=@bob:localhost")).status, 409);
    EXPECT_EQ(dev(QStringLiteral("reboot")).status, 409);

    struct Case {
        const char *command;
        QString status;
    };
    const Case cases[] = {{"approve", "approved"}, {"deny", "denied"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        const Answer request =
            fetch("POST", QUrl(base + "/request"), R"({"phone":"0923456789","device_name":"pc"})");
        ASSERT_EQ(request.json().value("channel").toString(), QStringLiteral("approval"));
        const QByteArray poll =
            QJsonDocument(QJsonObject{{"request_id", request.json().value("request_id")},
                                      {"poll_token", request.json().value("poll_token")}})
                .toJson();
        EXPECT_EQ(fetch("POST", QUrl(base + "/approval/poll"), poll).json().value("status"),
                  QStringLiteral("pending"));
        const Answer decided = dev(QString::fromLatin1(c.command));
        EXPECT_EQ(decided.status, 200);
        EXPECT_TRUE(decided.json().value("done").toBool());
        EXPECT_EQ(fetch("POST", QUrl(base + "/approval/poll"), poll).json().value("status"),
                  c.status);
    }

    const Answer session = fetch("POST", QUrl(base + "/qr/create"), R"({"device_name":"pc"})");
    ASSERT_EQ(session.status, 200);
    const Answer approved = dev(QStringLiteral("qr?user=%40bob%3Alocalhost"));
    EXPECT_EQ(approved.status, 200);
    const Answer polled =
        fetch("POST", QUrl(base + "/qr/poll"),
              QJsonDocument(QJsonObject{{"session_id", session.json().value("session_id")},
                                        {"poll_token", session.json().value("poll_token")}})
                  .toJson());
    EXPECT_EQ(polled.json().value("status"), QStringLiteral("approved"));
    EXPECT_FALSE(polled.json().value("login_token").toString().isEmpty());
    // Typed on standard input, the same commands give the same outcome.
    EXPECT_TRUE(commands.run(QStringLiteral("  qr @bob:localhost ")).done);
    EXPECT_FALSE(commands.run(QStringLiteral("qr")).done);
}

// The homeserver's sign-in and sync over the wire, as a client sees them.
TEST_F(FakeServersTest, HomeserverSignsInWithCompanyTokenAndLongPollsSync) {
    FakeHomeserver homeserver;
    FakeCompanyServer company;
    const QString somchai = QStringLiteral("@somchai:localhost");
    const QString alice = QStringLiteral("@alice:localhost");
    homeserver.addUser(somchai, QStringLiteral("pw"), QStringLiteral("สมชาย"));
    homeserver.addUser(alice, QStringLiteral("pw"), QStringLiteral("Alice"));
    company.addEmployee(QStringLiteral("081-234-5678"), somchai);
    const QString roomId = homeserver.createDirectChat(somchai, alice);
    homeserver.sendTextMessage(roomId, alice, QStringLiteral("สวัสดี"));

    const QUrl companyBase = company.baseUrl();
    const Answer code = fetch("POST", QUrl(companyBase.toString() + "/request"),
                              R"({"phone":"0812345678","device_name":"pc"})");
    ASSERT_EQ(code.status, 200);
    const Answer grant =
        fetch("POST", QUrl(companyBase.toString() + "/verify"),
              QJsonDocument(QJsonObject{{"request_id", code.json().value("request_id")},
                                        {"code", "123456"},
                                        {"device_name", "pc"}})
                  .toJson());
    ASSERT_EQ(grant.status, 200);
    EXPECT_EQ(grant.json().value("user_id").toString(), somchai);

    const Answer unauthorised =
        fetch("GET", url(homeserver.server(), QStringLiteral("/_matrix/client/v3/account/whoami")),
              {}, {{"Authorization", "Bearer nope"}});
    EXPECT_EQ(unauthorised.status, 401);
    EXPECT_EQ(unauthorised.json().value("errcode").toString(), QStringLiteral("M_UNKNOWN_TOKEN"));

    const Answer login =
        fetch("POST", url(homeserver.server(), QStringLiteral("/_matrix/client/v3/login")),
              QJsonDocument(QJsonObject{{"type", "org.matrix.login.jwt"},
                                        {"token", grant.json().value("login_token")},
                                        {"device_id", "PCDEVICE"}})
                  .toJson());
    ASSERT_EQ(login.status, 200);
    EXPECT_EQ(login.json().value("user_id").toString(), somchai);
    EXPECT_EQ(login.json().value("device_id").toString(), QStringLiteral("PCDEVICE"));
    const HttpHeaders auth{
        {"Authorization", "Bearer " + login.json().value("access_token").toString().toUtf8()}};

    const QString syncPath = QStringLiteral("/_matrix/client/v3/sync");
    const Answer first = fetch("GET", url(homeserver.server(), syncPath), {}, auth);
    ASSERT_EQ(first.status, 200);
    const QString since = first.json().value("next_batch").toString();
    EXPECT_EQ(since, QStringLiteral("s1"));
    const QJsonArray timeline = timelineEvents(first, roomId);
    ASSERT_FALSE(timeline.isEmpty());
    EXPECT_EQ(timeline.last().toObject().value("content").toObject().value("body"),
              QStringLiteral("สวัสดี"));
    const QJsonArray accountData =
        first.json().value("account_data").toObject().value("events").toArray();
    ASSERT_EQ(accountData.size(), 1);
    EXPECT_EQ(accountData[0].toObject().value("type"), QStringLiteral("m.direct"));

    // Nothing new: the poll is held until the own message arrives, with its transaction id.
    QNetworkReply *held = start(
        "GET", url(homeserver.server(), syncPath + "?timeout=30000&since=" + since), {}, auth);
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount(somchai) == 1; }));
    const QString sendPath = QStringLiteral("/_matrix/client/v3/rooms/%1/send/m.room.message/txn1")
                                 .arg(QString::fromUtf8(QUrl::toPercentEncoding(roomId)));
    const Answer sent = fetch("PUT", url(homeserver.server(), sendPath),
                              R"({"msgtype":"m.text","body":"hi"})", auth);
    ASSERT_EQ(sent.status, 200);
    const Answer woken = finish(held);
    EXPECT_EQ(woken.json().value("next_batch").toString(), QStringLiteral("s2"));
    const QJsonArray echoed = timelineEvents(woken, roomId);
    ASSERT_EQ(echoed.size(), 1);
    EXPECT_EQ(echoed[0].toObject().value("event_id"), sent.json().value("event_id"));
    EXPECT_EQ(echoed[0].toObject().value("unsigned").toObject().value("transaction_id"),
              QStringLiteral("txn1"));

    // A pushed answer wakes a held poll; an idle poll ends with the same token.
    held = start("GET", url(homeserver.server(), syncPath + "?timeout=30000&since=s2"), {}, auth);
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount(somchai) == 1; }));
    homeserver.pushSync(QJsonObject{{"presence", QJsonObject{{"events", QJsonArray()}}}}, somchai);
    EXPECT_EQ(finish(held).json().value("next_batch").toString(), QStringLiteral("s3"));
    const Answer idle =
        fetch("GET", url(homeserver.server(), syncPath + "?timeout=20&since=s3"), {}, auth);
    EXPECT_EQ(idle.json(), (QJsonObject{{"next_batch", "s3"}}));
}

} // namespace
} // namespace zv::testing
