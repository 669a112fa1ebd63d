/*
 * Drives NetworkHttpClient against a FakeHttpServer on real connections and checks both what the
 * server saw and what the caller got back. A test builds an HttpRequest with an address from at(),
 * sends it and runs the returned task to its end with await. An HTTP status, error or redirect,
 * comes back as an HttpResponse, while a failed or ended transfer raises HttpException and an
 * unfit declared length raises std::invalid_argument. The tests also cover how a request ends
 * early, by its AbortTrigger or by the destruction of its client, and that the client takes its
 * manager from the installed factory.
 */
#include "api/network_access.h"
#include "api/network_http_client.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/scoped_network_access_manager_factory.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>
#include <stdexcept>

namespace zv {
namespace {

using testing::await;
using testing::FakeHttpServer;
using testing::ScriptedResponse;

// Resolving against the base URL gives the path this server's scheme, host and port, and a query
// in the path stays a query: "/echo?x=1" arrives as path "/echo" with raw query "x=1".
QUrl at(const FakeHttpServer &server, const QString &path) {
    return server.baseUrl().resolved(QUrl(path));
}

// Runs the send to its end; gives the transport error's message, or none on a response.
std::optional<QString> failureOf(HttpClient &client, HttpRequest request) {
    // Only HttpException is turned into a message. An exception of another type leaves the
    // function and fails the calling test.
    try {
        await(client.send(std::move(request)));
    } catch (const HttpException &e) {
        return e.message();
    }
    return std::nullopt;
}

TEST(NetworkHttpClientTest, SendsMethodHeadersAndBodyAsGiven) {
    struct Case {
        const char *name;
        QByteArray method;
        QByteArray body;
        // Null means the header must be absent altogether, which is not the same as "0", the
        // length an empty POST has to announce.
        const char *expectedContentLength;
    };
    const Case cases[] = {
        {"GET without body", "GET", {}, nullptr},
        {"HEAD", "HEAD", {}, nullptr},
        {"DELETE without body", "DELETE", {}, nullptr},
        {"POST json", "POST", R"({"a":1})", "7"},
        {"POST empty", "POST", {}, "0"},
        {"PUT", "PUT", "put body", "8"},
        {"custom verb with body", "PATCH", "patch", "5"},
        {"custom verb without body", "PROPFIND", {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case starts its count at zero, so the check for exactly one
        // request speaks of this case alone.
        FakeHttpServer server;
        server.route("*", "/echo", [](const auto &) { return ScriptedResponse::empty(204); });
        NetworkHttpClient client;

        HttpRequest request;
        request.method = c.method;
        request.url = at(server, "/echo?x=1");
        // The two test headers differ only in the case of their names. Header names are
        // case-insensitive, so both values must be kept and read back as one, in the order given:
        // "one, two".
        request.headers = {{"X-Test", "one"}, {"x-test", "two"}, {"Content-Type", "text/plain"}};
        request.body = c.body;
        const HttpResponse response = await(client.send(request));

        EXPECT_EQ(response.statusCode, 204);
        ASSERT_EQ(server.requestCount(), 1);
        const auto seen = server.lastRequest();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.path, "/echo");
        EXPECT_EQ(seen.rawQuery, "x=1");
        EXPECT_EQ(seen.body, c.body);
        EXPECT_EQ(seen.headers.value("x-test"), QByteArray("one, two"));
        EXPECT_EQ(seen.headers.value("content-type"), QByteArray("text/plain"));
        if (c.expectedContentLength) {
            EXPECT_EQ(seen.headers.value("content-length"), QByteArray(c.expectedContentLength));
        } else {
            EXPECT_FALSE(seen.headers.contains("content-length"));
        }
    }
}

TEST(NetworkHttpClientTest, ErrorStatusesAndRedirectsAreResponses) {
    struct Case {
        const char *name;
        ScriptedResponse answer;
    };
    const Case cases[] = {
        {"ok", ScriptedResponse::raw("hello", "text/plain", 200)},
        {"not found", ScriptedResponse::matrixError(404, "M_NOT_FOUND", "no")},
        {"server error", ScriptedResponse::raw("boom", "text/plain", 500)},
        {"unauthorized", ScriptedResponse::matrixError(401, "M_UNKNOWN_TOKEN", "gone")},
        {"redirect", ScriptedResponse::redirect(302, "/elsewhere")},
        {"permanent redirect", ScriptedResponse::redirect(308, "/elsewhere")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        server.enqueue("GET", "/thing", c.answer);
        NetworkHttpClient client;

        HttpRequest request;
        // No method is set here, and the answer is queued for GET, so the case also relies on GET
        // being the default of a new HttpRequest.
        request.url = at(server, "/thing");
        const HttpResponse response = await(client.send(request));

        // The scripted answer doubles as the expectation. Each header it carries must arrive with
        // the same value; headers present only in the response are not looked at.
        EXPECT_EQ(response.statusCode, c.answer.status);
        EXPECT_EQ(response.body, c.answer.body);
        for (const auto &[name, value] : c.answer.headers.list()) {
            EXPECT_EQ(response.headers.value(name), value) << name.constData();
        }
        // For the redirect cases this shows that the response still names the requested address
        // and not "/elsewhere".
        EXPECT_EQ(response.url, request.url);
        // Qt never follows a redirect on its own.
        EXPECT_EQ(server.requestCount(), 1);
    }
}

TEST(NetworkHttpClientTest, TransportFailuresRaiseHttpException) {
    // The server in the inner block is destroyed at its end, which leaves a port number that was
    // just in use and has no listener any more.
    quint16 closedPort = 0;
    {
        FakeHttpServer gone;
        closedPort = gone.port();
    }
    FakeHttpServer server;
    // Qt sends a request again once when the connection closes unanswered.
    server.route("GET", "/drop", [](const auto &) { return ScriptedResponse::drop(); });
    NetworkHttpClient client;

    struct Case {
        const char *name;
        QUrl url;
        QString expected;
    };
    const Case cases[] = {
        {"nobody listening", QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort)),
         QStringLiteral("Connection refused")},
        {"closed without an answer", at(server, "/drop"), QStringLiteral("Connection closed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.url = c.url;
        // The marker text stands in for a missing failure, so a case that unexpectedly gets a
        // response fails with a readable difference instead of reading an empty optional.
        EXPECT_EQ(failureOf(client, request).value_or(QStringLiteral("<response>")).toStdString(),
                  c.expected.toStdString());
    }
}

TEST(NetworkHttpClientTest, AbortTriggerEndsTheRequest) {
    FakeHttpServer server;
    ScriptedResponse slow = ScriptedResponse::empty(200);
    // Five seconds keep the answer outstanding, so it is the abort and not the response that ends
    // the request.
    slow.delayMs = 5000;
    server.enqueue("GET", "/slow", slow);
    NetworkHttpClient client;

    AbortTrigger trigger;
    // The abort fires once the server has the request, so it strikes a transfer already under way.
    // The lambda aborts its own copy of the trigger while the request holds another, so copies of
    // an AbortTrigger must share one state.
    QObject::connect(&server, &FakeHttpServer::requestReceived, &server,
                     [trigger](const auto &) mutable { trigger.abort(); });
    HttpRequest request;
    request.url = at(server, "/slow");
    request.abortTrigger = trigger;
    EXPECT_EQ(failureOf(client, request), QStringLiteral("Request aborted"));
    EXPECT_EQ(server.requestCount(), 1);

    // Already aborted: nothing goes out.
    HttpRequest again = request;
    EXPECT_EQ(failureOf(client, again), QStringLiteral("Request aborted"));
    // Connections are counted here, not requests, because a connection opened and left unused
    // would not show in the request count. The one counted belongs to the first send.
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST(NetworkHttpClientTest, RequestUnderWayFailsWhenTheClientGoes) {
    FakeHttpServer server;
    ScriptedResponse slow = ScriptedResponse::empty(200);
    slow.delayMs = 5000;
    server.enqueue("GET", "/slow", slow);
    ScriptedResponse other = ScriptedResponse::empty(204);
    // The shorter delay keeps this answer outstanding while the other client is destroyed, yet
    // lets it arrive soon afterwards.
    other.delayMs = 300;
    server.enqueue("GET", "/other", other);
    auto client = std::make_unique<NetworkHttpClient>();
    // Clients of one thread share their connections; one going ends only its own
    // requests.
    NetworkHttpClient staying;

    HttpRequest request;
    request.url = at(server, "/slow");
    // Neither task is awaited before the wait below sees both requests arrive, so send must begin
    // its work at the call.
    auto task = client->send(request);
    HttpRequest otherRequest;
    otherRequest.url = at(server, "/other");
    auto otherTask = staying.send(otherRequest);
    // Both requests have to be at the server before the client goes; otherwise the test could end
    // a request that had not yet been sent.
    ASSERT_TRUE(testing::processEventsUntil([&] { return server.requestCount() == 2; }));
    client.reset();

    try {
        // The task outlives the client that made it and must still finish, with an exception,
        // rather than stay suspended.
        await(std::move(task));
        FAIL() << "expected a failure";
    } catch (const HttpException &e) {
        EXPECT_EQ(e.message(), "Request cancelled");
    }
    EXPECT_EQ(await(std::move(otherTask)).statusCode, 204);
}

TEST(NetworkHttpClientTest, DeclaredContentLengthMustFitTheBody) {
    FakeHttpServer server;
    NetworkHttpClient client;
    // A length of -1 is no length at all, and 3 is less than the four bytes of "body".
    for (const qint64 length : {qint64(-1), qint64(3)}) {
        SCOPED_TRACE(length);
        HttpRequest request;
        request.method = "POST";
        request.url = at(server, "/x");
        request.body = "body";
        request.contentLength = length;
        EXPECT_THROW(await(client.send(request)), std::invalid_argument);
    }
    // The check comes before any network work: two refused sends leave the server without a single
    // connection.
    EXPECT_EQ(server.connectionCount(), 0);
}

// A manager that notes every address it is asked for.
class RecordingManager : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;
    // Static because the client creates the manager through the factory, so the test holds no
    // pointer to it. All instances write to this one list, which is why it is cleared before use.
    inline static QList<QUrl> seen;

protected:
    // QNetworkAccessManager passes its requests through this virtual method, so recording here
    // catches them whatever the verb. The request then goes on unchanged and really reaches the
    // server.
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override {
        seen.append(request.url());
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    }
};

TEST(NetworkHttpClientTest, UsesTheInstalledManagerFactory) {
    const testing::ScopedNetworkAccessManagerFactory recording(
        [](QObject *parent) { return new RecordingManager(parent); });
    RecordingManager::seen.clear();
    FakeHttpServer server;
    server.enqueue("GET", "/x", ScriptedResponse::empty(200));
    {
        // The client lives in its own block so that it is gone before the factory is changed
        // below.
        NetworkHttpClient client;
        HttpRequest request;
        request.url = at(server, "/x");
        EXPECT_EQ(await(client.send(request)).statusCode, 200);
    }
    EXPECT_EQ(RecordingManager::seen, QList<QUrl>{at(server, "/x")});
    // An empty factory brings back the plain manager: the one created next must not be a
    // RecordingManager, which the failed cast shows.
    setNetworkAccessManagerFactory({});
    std::unique_ptr<QNetworkAccessManager> plain(createNetworkAccessManager());
    EXPECT_EQ(dynamic_cast<RecordingManager *>(plain.get()), nullptr);
}

} // namespace
} // namespace zv
