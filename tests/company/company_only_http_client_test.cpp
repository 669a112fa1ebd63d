#include "api/network_http_client.h"
#include "company/http/company_only_http_client.h"
#include "company/http/company_server_only_exception.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/foreign_server.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeHttpServer;
using testing::ForeignServer;
using testing::RecordedRequest;
using testing::ScriptedResponse;

// Loopback servers pass in the development rule whatever the build's profile.
CompanyHostRule developmentRule() {
    return {CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
}

CompanyOnlyHttpClient makeClient(CompanyHostRule rule = developmentRule()) {
    return CompanyOnlyHttpClient(std::make_shared<NetworkHttpClient>(), std::move(rule));
}

QUrl at(const FakeHttpServer &server, const QString &path) {
    return server.baseUrl().resolved(QUrl(path));
}

QByteArray header(const RecordedRequest &request, const char *name) {
    return request.headers.value(name).value_or("<none>");
}

// The send's CompanyServerOnlyException, or a test failure when it does not fail so.
CompanyServerOnlyException refusalOf(CompanyOnlyHttpClient &client, HttpRequest request) {
    try {
        await(client.send(std::move(request)));
    } catch (const CompanyServerOnlyException &e) {
        return e;
    }
    ADD_FAILURE() << "expected CompanyServerOnlyException";
    return CompanyServerOnlyException({}, {});
}

TEST(CompanyOnlyHttpClientTest, RefusesNonCompanyUrlsBeforeAnyConnection) {
    FakeHttpServer server;
    ForeignServer foreign;
    ASSERT_TRUE(foreign.isListening()) << "needs the loopback address 127.0.0.2";
    const CompanyHostRule strictLoopback{{QStringLiteral("127.0.0.1")}, false, {}};
    const QString port = QString::number(server.port());

    struct Case {
        const char *name;
        CompanyHostRule rule;
        QUrl url;
    };
    const Case cases[] = {
        {"plain http under the release rule", strictLoopback, at(server, "/x")},
        {"user-info", developmentRule(), QUrl("http://user:pw@127.0.0.1:" + port + "/x")},
        {"port 8443", strictLoopback, QUrl(QStringLiteral("https://127.0.0.1:8443/x"))},
        {"foreign host", developmentRule(), foreign.url("/x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CompanyOnlyHttpClient client = makeClient(c.rule);
        HttpRequest request;
        request.method = "POST";
        request.url = c.url;
        request.body = "secret";
        const auto refusal = refusalOf(client, request);
        EXPECT_EQ(refusal.message(), "ZaviVari only connects to company servers");
        EXPECT_EQ(refusal.url(), c.url);
    }
    testing::processEventsUntil([] { return false; }, 20);
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(foreign.connectionCount(), 0);
}

TEST(CompanyOnlyHttpClientTest, RedirectStatusDecidesMethodAndBody) {
    struct Case {
        const char *name;
        int status;
        QByteArray method;
        QByteArray expectedMethod;
        bool bodyKept;
    };
    const Case cases[] = {
        {"302 on POST", 302, "POST", "GET", false},  {"301 on POST", 301, "POST", "GET", false},
        {"303 on POST", 303, "POST", "GET", false},  {"303 on PUT", 303, "PUT", "GET", false},
        {"303 on HEAD", 303, "HEAD", "HEAD", false}, {"307 on POST", 307, "POST", "POST", true},
        {"308 on POST", 308, "POST", "POST", true},  {"302 on PUT", 302, "PUT", "PUT", true},
    };
    const QByteArray body = R"({"phone":"+66"})";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        server.enqueue(c.method, "/start", ScriptedResponse::redirect(c.status, "/next?step=2"));
        server.route("*", "/next", [](const auto &) { return ScriptedResponse::empty(204); });
        CompanyOnlyHttpClient client = makeClient();

        HttpRequest request;
        request.method = c.method;
        request.url = at(server, "/start");
        request.headers = {{"Content-Type", "application/json"},
                           {"Authorization", "Bearer token"},
                           {"Cookie", "session=1"}};
        if (c.method != "HEAD") {
            request.body = body;
            request.contentLength = body.size();
        }
        const HttpResponse response = await(client.send(request));

        EXPECT_EQ(response.statusCode, 204);
        EXPECT_EQ(response.url, at(server, "/next?step=2"));
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen[0].body, request.body);
        const RecordedRequest &next = seen[1];
        EXPECT_EQ(next.method, c.expectedMethod);
        EXPECT_EQ(next.rawQuery, "step=2");
        // Same origin: credentials stay.
        EXPECT_EQ(header(next, "authorization"), "Bearer token");
        EXPECT_EQ(header(next, "cookie"), "session=1");
        if (c.bodyKept) {
            EXPECT_EQ(next.body, body);
            EXPECT_EQ(header(next, "content-type"), "application/json");
            EXPECT_EQ(header(next, "content-length"), QByteArray::number(body.size()));
        } else {
            EXPECT_EQ(next.body, "");
            EXPECT_EQ(header(next, "content-length"), "<none>");
            if (c.expectedMethod == "GET") {
                EXPECT_EQ(header(next, "content-type"), "<none>");
            }
        }
    }
}

TEST(CompanyOnlyHttpClientTest, LeavingTheOriginDropsCredentialsForTheRestOfTheChain) {
    FakeHttpServer first;
    FakeHttpServer second;
    first.enqueue("POST", "/start",
                  ScriptedResponse::redirect(307, at(second, "/hop").toEncoded()));
    second.enqueue("POST", "/hop",
                   ScriptedResponse::redirect(307, at(first, "/final").toEncoded()));
    first.enqueue("POST", "/final", ScriptedResponse::raw("done", "text/plain"));
    CompanyOnlyHttpClient client = makeClient();

    HttpRequest request;
    request.method = "POST";
    request.url = at(first, "/start");
    request.headers = {{"Authorization", "Bearer secret"},
                       {"COOKIE", "session=1"},
                       {"Host", "custom.example"},
                       {"X-Request-Id", "42"},
                       {"Content-Type", "text/plain"}};
    request.body = "payload";
    const HttpResponse response = await(client.send(request));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "done");

    ASSERT_EQ(first.requestCount(), 2);
    ASSERT_EQ(second.requestCount(), 1);
    const RecordedRequest start = first.requests()[0];
    EXPECT_EQ(header(start, "authorization"), "Bearer secret");
    EXPECT_EQ(header(start, "cookie"), "session=1");
    EXPECT_EQ(header(start, "host"), "custom.example");

    struct Hop {
        const char *name;
        RecordedRequest request;
        const FakeHttpServer &server;
    };
    const Hop hops[] = {{"to the second server", second.requests()[0], second},
                        {"back to the first server", first.requests()[1], first}};
    for (const Hop &hop : hops) {
        SCOPED_TRACE(hop.name);
        EXPECT_EQ(header(hop.request, "authorization"), "<none>");
        EXPECT_EQ(header(hop.request, "cookie"), "<none>");
        // The transport names the real host once the caller's is gone.
        EXPECT_EQ(header(hop.request, "host"), hop.server.baseUrl().authority().toUtf8());
        EXPECT_EQ(header(hop.request, "x-request-id"), "42");
        EXPECT_EQ(hop.request.body, "payload");
    }
}

TEST(CompanyOnlyHttpClientTest, FollowsAtMostFiveRedirects) {
    struct Case {
        const char *name;
        int redirects;
        bool succeeds;
    };
    const Case cases[] = {{"five then 200", 5, true}, {"a sixth redirect", 6, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        const int redirects = c.redirects;
        server.route("GET", "/r/{n}", [redirects](const RecordedRequest &request) {
            const int n = request.params.value("n").toInt();
            if (n < redirects) {
                return ScriptedResponse::redirect(302, "/r/" + QByteArray::number(n + 1));
            }
            return ScriptedResponse::raw("arrived", "text/plain");
        });
        CompanyOnlyHttpClient client = makeClient();
        HttpRequest request;
        request.url = at(server, "/r/0");

        if (c.succeeds) {
            const HttpResponse response = await(client.send(request));
            EXPECT_EQ(response.statusCode, 200);
            EXPECT_EQ(response.body, "arrived");
        } else {
            const auto refusal = refusalOf(client, request);
            EXPECT_EQ(refusal.message(), "Too many redirects");
            EXPECT_EQ(refusal.url(), at(server, "/r/5"));
        }
        EXPECT_EQ(server.requestCount(), 6);
    }
}

TEST(CompanyOnlyHttpClientTest, RedirectToForeignHostFailsBeforeReachingIt) {
    ForeignServer foreign;
    ASSERT_TRUE(foreign.isListening()) << "needs the loopback address 127.0.0.2";
    // Also at the limit: the foreign target is named, not the limit.
    for (const int before : {0, 5}) {
        SCOPED_TRACE(before);
        FakeHttpServer server;
        const QUrl target = foreign.url("/steal");
        server.route("*", "/r/{n}", [before, target](const RecordedRequest &request) {
            const int n = request.params.value("n").toInt();
            if (n < before) {
                return ScriptedResponse::redirect(307, "/r/" + QByteArray::number(n + 1));
            }
            return ScriptedResponse::redirect(307, target.toEncoded());
        });
        CompanyOnlyHttpClient client = makeClient();
        HttpRequest request;
        request.method = "POST";
        request.url = at(server, "/r/0");
        request.headers = {{"Authorization", "Bearer secret"}, {"Content-Type", "text/plain"}};
        request.body = "secret";

        const auto refusal = refusalOf(client, request);
        EXPECT_EQ(refusal.message(), "ZaviVari only connects to company servers");
        EXPECT_EQ(refusal.url(), target);
        EXPECT_EQ(server.requestCount(), before + 1);
    }
    testing::processEventsUntil([] { return false; }, 20);
    EXPECT_EQ(foreign.connectionCount(), 0);
}

TEST(CompanyOnlyHttpClientTest, ReturnsTheAnswerWhenNotToFollow) {
    struct Case {
        const char *name;
        ScriptedResponse answer;
        bool followRedirects;
    };
    const Case cases[] = {
        {"redirect without location", ScriptedResponse::empty(302), true},
        {"following switched off", ScriptedResponse::redirect(302, "/next"), false},
        {"following switched off, 307", ScriptedResponse::redirect(307, "/next"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        server.enqueue("GET", "/start", c.answer);
        server.route("*", "/next", [](const auto &) { return ScriptedResponse::empty(200); });
        CompanyOnlyHttpClient client = makeClient();
        HttpRequest request;
        request.url = at(server, "/start");
        request.followRedirects = c.followRedirects;

        const HttpResponse response = await(client.send(request));
        EXPECT_EQ(response.statusCode, c.answer.status);
        EXPECT_EQ(response.headers.value("location"), c.answer.headers.value("location"));
        EXPECT_EQ(server.requestCount(), 1);
    }
}

} // namespace
} // namespace zv
