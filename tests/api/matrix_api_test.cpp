/*
 * Checks how MatrixApi turns calls into HTTP requests and turns answers into JSON results or
 * exceptions, along with the URI encoding and the MatrixException and MatrixError values it relies
 * on. The MatrixApiTest cases send real requests through NetworkHttpClient to a FakeHttpServer
 * owned by the fixture: a test sets up an answer with route or enqueue, awaits the call, then
 * reads back the recorded request or the exception caught by failureOf. An answer must be set up
 * before the call it serves. The remaining tests need no server and compare pure conversions with
 * tables. Most tests loop over a local Case table, with SCOPED_TRACE naming the failing row.
 */
#include "api/format_exception.h"
#include "api/logger.h"
#include "api/matrix_api.h"
#include "api/matrix_exception.h"
#include "api/network_http_client.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::FakeHttpServer;
using testing::ScriptedResponse;

// What a caller sees of a failed operation.
struct Failure {
    QString kind; // "none", "MatrixException", "FormatException", "Exception", "other"
    QString message;
    // Filled just when a MatrixException was caught. It is a copy, so tests can still query it
    // after the handler has ended.
    std::optional<MatrixException> matrix;
};

// Runs the task; its result goes to `result` when given.
template <typename T>
Failure failureOf(QCoro::Task<T> &&task, T *result = nullptr) {
    // Exceptions thrown by the task come out of await, so the wait itself has to sit inside the
    // try block.
    try {
        // A variable of type void cannot be declared, so tasks without a result need their own
        // branch, chosen at compile time.
        if constexpr (std::is_void_v<T>) {
            testing::await(std::move(task));
        } else {
            T value = testing::await(std::move(task));
            // Written on success alone: after a failure the caller's object keeps the value it had
            // before.
            if (result) {
                *result = std::move(value);
            }
        }
    } catch (const MatrixException &e) {
        // Handlers are tried from top to bottom, so the specific types must stay above the general
        // ones. Below a handler for one of its base types, this one would never run and the kind
        // would be reported wrongly.
        return {QStringLiteral("MatrixException"), e.toString(), e};
    } catch (const FormatException &e) {
        return {QStringLiteral("FormatException"), e.message(), std::nullopt};
    } catch (const Exception &e) {
        return {QStringLiteral("Exception"), e.message(), std::nullopt};
    } catch (const std::exception &e) {
        return {QStringLiteral("other"), QString::fromUtf8(e.what()), std::nullopt};
    }
    // Reached only when nothing was thrown, so "none" means success.
    return {QStringLiteral("none"), {}, std::nullopt};
}

// Gives each test a fresh server and a client that has both a homeserver and a token, so request
// counts start at zero and changes to api do not leak into the next test.
class MatrixApiTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
    // that failed to start listening.
    void SetUp() override {
        ASSERT_TRUE(server.isListening()) << server.errorString().toStdString();
    }

    // Replaces just the path of the server's base URL, keeping its scheme, host and port.
    QUrl serverUrl(const QString &path) const {
        QUrl url = server.baseUrl();
        url.setPath(path);
        return url;
    }

    // Must stay declared before api: members are initialised in declaration order, and the
    // initialiser of api calls serverUrl, which reads this server.
    FakeHttpServer server;
    MatrixApi api{std::make_shared<NetworkHttpClient>(), serverUrl(QStringLiteral("/base/")),
                  QStringLiteral("secret-token")};
};

// The user ID is one path segment, so "@" becomes %40 and ":" becomes %3A, while the dots in
// "m.direct" stay as they are. The "/base/" prefix of the homeserver must survive in front of
// "_matrix".
TEST_F(MatrixApiTest, EndpointSendsPathParametersAndBearerUnderTheBasePath) {
    server.route("GET", "/*", [](const auto &) {
        return ScriptedResponse::json(QJsonObject{{"rooms", QJsonArray{"!a:x"}}});
    });

    const QJsonObject content = testing::await(
        api.getAccountData(QStringLiteral("@alice:example.org"), QStringLiteral("m.direct")));

    EXPECT_EQ(content, testing::jsonObject(R"({"rooms": ["!a:x"]})"));
    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path,
              "/base/_matrix/client/v3/user/%40alice%3Aexample.org/account_data/m.direct");
    EXPECT_EQ(request.rawQuery, "");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer secret-token");
    // A call without a body must not announce a content type either.
    EXPECT_FALSE(request.headers.contains("content-type"));
    EXPECT_TRUE(request.body.isEmpty());
}

// "!" stays literal in a path segment while ":" in the same room ID is escaped, so
// "!room:example.org" is sent as "!room%3Aexample.org".
TEST_F(MatrixApiTest, EndpointWithBodySendsJsonAndRoomIdKeepsExclamationMark) {
    server.route("PUT", "/*", [](const auto &) { return ScriptedResponse::json(QJsonObject{}); });

    testing::await(api.setRoomAccountData(
        QStringLiteral("@alice:example.org"), QStringLiteral("!room:example.org"),
        QStringLiteral("m.fully_read"), QJsonObject{{"event_id", "$e"}}));

    const auto request = server.lastRequest();
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.path, "/base/_matrix/client/v3/user/%40alice%3Aexample.org/rooms/"
                            "!room%3Aexample.org/account_data/m.fully_read");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    // Bytes are compared, not parsed JSON, so the body has to be in compact form without spaces.
    EXPECT_EQ(request.body, R"({"event_id":"$e"})");
}

// Status is judged before the body: 201 and 204 are refused although they are successes in HTTP
// terms, and 201 is refused even with a well-formed object. A 200 then still fails with
// FormatException if its body is not valid UTF-8, not JSON, or not an object. An error status
// gives a MatrixException when the body has an errcode, or for a 401 with flows; otherwise the
// fixed "http error response" is thrown and the body text is dropped.
TEST_F(MatrixApiTest, EndpointRefusals) {
    struct Case {
        const char *name;
        ScriptedResponse response;
        QString kind;
        // Empty means that the text is not compared, just the kind.
        QString message;
    };
    const Case cases[] = {
        {"401 with flows, no errcode",
         ScriptedResponse::json(
             testing::jsonObject(
                 R"({"flows": [{"stages": ["m.login.password"]}], "session": "s1"})"),
             401),
         "MatrixException", "M_FORBIDDEN: Require additional authentication"},
        {"403 with errcode",
         ScriptedResponse::matrixError(403, "M_FORBIDDEN", "You are not allowed"),
         "MatrixException", "M_FORBIDDEN: You are not allowed"},
        {"500 JSON without errcode",
         ScriptedResponse::json(testing::jsonObject(R"({"error": "boom"})"), 500), "Exception",
         "http error response"},
        {"502 HTML page", ScriptedResponse::raw("<html>Bad gateway</html>", "text/html", 502),
         "Exception", "http error response"},
        {"204 empty", ScriptedResponse::empty(204), "Exception", "http error response"},
        {"201 with JSON", ScriptedResponse::json(testing::jsonObject(R"({"rooms": []})"), 201),
         "Exception", "http error response"},
        {"200 not JSON", ScriptedResponse::raw("<html>ok</html>", "text/html"), "FormatException",
         ""},
        {"200 not UTF-8", ScriptedResponse::raw("{\"a\": \"\xff\"}", "application/json"),
         "FormatException", ""},
        {"200 JSON array where an object is read", ScriptedResponse::json(QJsonArray{1}),
         "FormatException", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One answer is queued per row right before its call, so rows cannot pick up each other's
        // answers.
        server.enqueue("GET", "/*", c.response);
        const Failure failure = failureOf(
            api.getAccountData(QStringLiteral("@alice:example.org"), QStringLiteral("m.direct")));
        EXPECT_EQ(failure.kind, c.kind) << failure.message.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(failure.message, c.message);
        }
    }
}

// Follows the same 401 answer as the first row of EndpointRefusals, but looks at the fields a
// caller needs to continue the login: the offered flows and the session to send back.
TEST_F(MatrixApiTest, RefusedUiaChallengeCarriesFlowsAndSession) {
    server.enqueue("GET", "/*",
                   ScriptedResponse::json(
                       testing::jsonObject(
                           R"({"flows": [{"stages": ["m.login.password"]}], "session": "s1"})"),
                       401));

    const Failure failure = failureOf(
        api.getAccountData(QStringLiteral("@alice:example.org"), QStringLiteral("m.direct")));

    // Fatal on purpose, because the next line dereferences the optional.
    ASSERT_TRUE(failure.matrix);
    const MatrixException &e = *failure.matrix;
    EXPECT_EQ(e.error(), MatrixError::M_FORBIDDEN);
    EXPECT_TRUE(e.requiresAuthentication());
    EXPECT_EQ(e.authenticationFlows(),
              QList<AuthenticationFlow>{AuthenticationFlow{{"m.login.password"}}});
    EXPECT_EQ(e.session(), "s1");
    // This endpoint call attaches no HTTP response, so the exception cannot see the 401 and must
    // infer M_FORBIDDEN from the flows list. Calls through request() do attach it, as
    // GenericRequestAnswers checks.
    EXPECT_FALSE(e.response().has_value());
}

// The call returns nothing, yet the body must parse as JSON. Its shape does not matter, so an
// empty array passes where getAccountData would throw, but an empty body or plain text raises
// FormatException.
TEST_F(MatrixApiTest, EndpointWithoutResultStillNeedsJsonAnswer) {
    struct Case {
        const char *name;
        ScriptedResponse response;
        QString kind;
    };
    const Case cases[] = {
        {"empty object", ScriptedResponse::json(QJsonObject{}), "none"},
        {"array", ScriptedResponse::json(QJsonArray{}), "none"},
        {"empty body", ScriptedResponse::raw("", "application/json"), "FormatException"},
        {"text", ScriptedResponse::raw("OK", "text/plain"), "FormatException"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue("PUT", "/*", c.response);
        const Failure failure =
            failureOf(api.setAccountData(QStringLiteral("@a:x"), QStringLiteral("t"), {}));
        EXPECT_EQ(failure.kind, c.kind) << failure.message.toStdString();
    }
}

// The endpoint path is resolved as a relative reference against the homeserver, which replaces all
// that follows the last slash. "/a/b/" therefore keeps both segments, while "/base" loses "base"
// and gives "/_matrix/...".
TEST_F(MatrixApiTest, HomeserverPathResolution) {
    struct Case {
        const char *name;
        QString homeserverPath;
        QString expectedPath;
    };
    const Case cases[] = {
        {"empty path", "", "/_matrix/client/v3/user/%40a%3Ax/account_data/t"},
        {"directory", "/base/", "/base/_matrix/client/v3/user/%40a%3Ax/account_data/t"},
        {"no final slash loses last segment", "/base",
         "/_matrix/client/v3/user/%40a%3Ax/account_data/t"},
        {"nested", "/a/b/", "/a/b/_matrix/client/v3/user/%40a%3Ax/account_data/t"},
    };
    // A single route serves the whole loop because the answer is the same for all rows and just
    // the requested path is of interest.
    server.route("GET", "/*", [](const auto &) { return ScriptedResponse::json(QJsonObject{}); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned on an existing client, so this also shows that the homeserver is read anew for
        // each call and not fixed at construction.
        api.homeserver = serverUrl(c.homeserverPath);
        testing::await(api.getAccountData(QStringLiteral("@a:x"), QStringLiteral("t")));
        EXPECT_EQ(server.lastRequest().path, c.expectedPath);
    }
}

// Both preconditions are checked before any traffic. The final request count covers the loop and
// the generic call together.
TEST_F(MatrixApiTest, MissingHomeserverOrTokenFailsBeforeSending) {
    struct Case {
        const char *name;
        bool homeserver;
        bool token;
        // Empty where the wording is left open; the kind must be "Exception" in both rows.
        QString message;
    };
    const Case cases[] = {
        {"no homeserver", false, true, "No homeserver specified."},
        {"no token", true, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built without homeserver or token, so each row can supply exactly one of them and leave
        // the other missing.
        MatrixApi bare(std::make_shared<NetworkHttpClient>());
        if (c.homeserver) {
            bare.homeserver = serverUrl(QStringLiteral("/"));
        }
        if (c.token) {
            bare.bearerToken = QStringLiteral("t");
        }
        const Failure failure =
            failureOf(bare.getAccountData(QStringLiteral("@a:x"), QStringLiteral("t")));
        EXPECT_EQ(failure.kind, "Exception");
        if (!c.message.isEmpty()) {
            EXPECT_EQ(failure.message, c.message);
        }
    }
    // Here both are missing, and the homeserver is what gets reported; a missing token is no error
    // for request(). The temporary client lives until the end of the full expression, which
    // includes the wait inside failureOf.
    const Failure generic = failureOf(MatrixApi(std::make_shared<NetworkHttpClient>())
                                          .request(RequestType::GET, QStringLiteral("/x")));
    EXPECT_EQ(generic.message, "No homeserver specified.");
    EXPECT_EQ(server.requestCount(), 0);
}

// For this endpoint the token is optional: without one the call goes out with no authorization
// header, whereas getAccountData refuses to send at all.
TEST_F(MatrixApiTest, AuthorizationWhenPresentIsLeftOutWithoutToken) {
    server.route("GET", "/*", [](const auto &) {
        return ScriptedResponse::json(QJsonObject{{"displayname", "Alice"}});
    });
    api.bearerToken.reset();

    const QJsonObject answer = testing::await(api.getProfileField(QStringLiteral("@alice:x")));

    EXPECT_EQ(answer.value("displayname"), "Alice");
    EXPECT_EQ(server.lastRequest().path,
              "/base/_matrix/client/v3/profile/%40alice%3Ax/displayname");
    EXPECT_FALSE(server.lastRequest().headers.contains("authorization"));
}

// Percent-encoding leaves dots alone, so ".." would reach URL resolution as a parent step and
// "/account_data/.." would collapse into "/user/%40a%3Ax/", a different resource. The parameter
// has to be refused before the URL is built.
TEST_F(MatrixApiTest, DotPathParameterIsRefusedBeforeSending) {
    const Failure failure =
        failureOf(api.getAccountData(QStringLiteral("@a:x"), QStringLiteral("..")));
    EXPECT_EQ(failure.kind, "Exception");
    EXPECT_EQ(server.requestCount(), 0);
}

// The path given to request() is placed under "_matrix" below the base path. Pairs keep insertion
// order, so "z" comes before "a", and addEach repeats its key once per value.
TEST_F(MatrixApiTest, GenericRequestSendsQueryInOrderAndHeaders) {
    server.route("*", "/*", [](const auto &) { return ScriptedResponse::json(QJsonObject{}); });
    QueryParameters query;
    query.add("z", QStringLiteral("a b"))
        .add("a", QStringLiteral("x&y=z!"))
        .addEach("via", {QStringLiteral("one.org"), QStringLiteral("two.org")});

    testing::await(api.request(RequestType::POST,
                               QStringLiteral("/client/unstable/org.example/dehydrated_device"),
                               QJsonObject{{"k", "v"}}, query));
    auto request = server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/base/_matrix/client/unstable/org.example/dehydrated_device");
    // Form encoding applies here, unlike in paths: the space becomes "+" and "!" becomes %21. "&"
    // and "=" inside a value must be escaped, or "x&y=z!" would be read as two pairs.
    EXPECT_EQ(request.rawQuery, "z=a+b&a=x%26y%3Dz%21&via=one.org&via=two.org");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer secret-token");
    EXPECT_EQ(request.body, R"({"k":"v"})");

    // The second call has neither token nor body, so both related headers must disappear while the
    // request still goes out.
    api.bearerToken.reset();
    testing::await(api.request(RequestType::DELETE, QStringLiteral("/client/v3/x")));
    // The variable holds a copy of the first request, so it has to be fetched again.
    request = server.lastRequest();
    EXPECT_EQ(request.method, "DELETE");
    EXPECT_FALSE(request.headers.contains("authorization"));
    EXPECT_FALSE(request.headers.contains("content-type"));
    EXPECT_TRUE(request.body.isEmpty());
}

// Error handling differs from the typed endpoints. A 5xx throws a plain Exception whose message is
// the body text, even if that text holds an errcode. A 4xx body is parsed first, so non-JSON gives
// FormatException and an object gives MatrixException. On 200 an array is wrapped, so [1, "two"]
// becomes {"chunk": [1, "two"]}, while null and numbers are rejected.
TEST_F(MatrixApiTest, GenericRequestAnswers) {
    struct Case {
        const char *name;
        ScriptedResponse response;
        QString kind;
        QString message;
        QJsonObject result;
    };
    // In the last row the byte E9 is "é" in Latin-1 but is broken UTF-8 at that place, so the row
    // passes only if the charset of the content type is honoured.
    const Case cases[] = {
        {"502 text",
         ScriptedResponse::raw("upstream down", "text/plain", 502),
         "Exception",
         "upstream down",
         {}},
        {"500 JSON text",
         ScriptedResponse::json(testing::jsonObject(R"({"errcode": "M_UNKNOWN"})"), 500),
         "Exception",
         R"({"errcode":"M_UNKNOWN"})",
         {}},
        {"404 not JSON",
         ScriptedResponse::raw("Not here", "text/plain", 404),
         "FormatException",
         "",
         {}},
        {"404 Matrix error",
         ScriptedResponse::matrixError(404, "M_NOT_FOUND", "No device"),
         "MatrixException",
         "M_NOT_FOUND: No device",
         {}},
        {"401 without errcode",
         ScriptedResponse::json(QJsonObject{}, 401),
         "MatrixException",
         "M_FORBIDDEN: Require additional authentication",
         {}},
        {"200 array", ScriptedResponse::json(QJsonArray{1, "two"}), "none", "",
         testing::jsonObject(R"({"chunk": [1, "two"]})")},
        {"200 object", ScriptedResponse::json(testing::jsonObject(R"({"a": 1})")), "none", "",
         testing::jsonObject(R"({"a": 1})")},
        {"200 null", ScriptedResponse::raw("null", "application/json"), "FormatException", "", {}},
        {"200 number", ScriptedResponse::raw("5", "application/json"), "FormatException", "", {}},
        {"200 Latin-1 text by charset",
         ScriptedResponse::raw("{\"a\": \"caf\xe9\"}", "text/plain; charset=iso-8859-1"), "none",
         "", QJsonObject{{"a", QString::fromUtf8("café")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue("GET", "/*", c.response);
        QJsonObject result;
        const Failure failure =
            failureOf(api.request(RequestType::GET, QStringLiteral("/client/v3/x")), &result);
        EXPECT_EQ(failure.kind, c.kind) << failure.message.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(failure.message, c.message);
        }
        // After a failure the result is just the untouched empty object, so comparing it would
        // prove nothing.
        if (c.kind == "none") {
            EXPECT_EQ(result, c.result);
        }
        if (failure.matrix) {
            // Unlike the typed endpoint above, request() must hand the HTTP response over with the
            // exception, so callers can tell a 404 from a 401.
            ASSERT_TRUE(failure.matrix->response().has_value());
            EXPECT_EQ(failure.matrix->response()->statusCode, c.response.status);
        }
    }
}

// Letters, digits and -_.!~*'() pass through; other characters are turned into UTF-8 and escaped
// byte by byte. "é" is two bytes and gives %C3%A9, and the three Thai letters take three bytes
// each and give nine escapes. "/" must be escaped, or one parameter would become two segments.
TEST(UriEncodingTest, PathComponent) {
    struct Case {
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {"!room:example.org", "!room%3Aexample.org"},
        {"@alice:example.org", "%40alice%3Aexample.org"},
        {"a/b", "a%2Fb"},
        {"a b", "a%20b"},
        {"-_.!~*'()", "-_.!~*'()"},
        {"AZaz09", "AZaz09"},
        {"+%#?&=", "%2B%25%23%3F%26%3D"},
        {QString::fromUtf8("é"), "%C3%A9"},
        {QString::fromUtf8("ไทย"), "%E0%B9%84%E0%B8%97%E0%B8%A2"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(encodeUriComponent(c.input), c.expected);
    }
}

// Stricter than the path rule: "!*'()" is escaped here. Since a space is written as "+", a real
// plus has to become %2B, so the pair "a b", "c+d" reads "a+b=c%2Bd".
TEST(UriEncodingTest, FormEncodedQuery) {
    struct Case {
        const char *name;
        QueryParameters query;
        QByteArray expected;
    };
    // An empty optional drops its whole pair, key included, instead of sending "from=". The add
    // calls chain, and numbers are written in decimal, so 10 gives "limit=10".
    const Case cases[] = {
        {"empty", QueryParameters(), ""},
        {"insertion order kept", QueryParameters{{"z", "1"}, {"a", "2"}}, "z=1&a=2"},
        {"space and plus", QueryParameters{{"a b", "c+d"}}, "a+b=c%2Bd"},
        {"unreserved kept", QueryParameters{{"k", "-._~AZaz09"}}, "k=-._~AZaz09"},
        {"sub-delims encoded", QueryParameters{{"k", "!*'()"}}, "k=%21%2A%27%28%29"},
        {"JSON filter", QueryParameters{{"filter", R"({"x":1})"}}, "filter=%7B%22x%22%3A1%7D"},
        {"UTF-8", QueryParameters{{"q", QString::fromUtf8("é")}}, "q=%C3%A9"},
        {"list as repeated pairs",
         QueryParameters().addEach("via", {QStringLiteral("a.org"), QStringLiteral("b.org")}),
         "via=a.org&via=b.org"},
        {"optional left out",
         QueryParameters()
             .add("from", std::optional<QString>())
             .add("limit", std::optional<qint64>(10))
             .add("dir", QStringLiteral("b")),
         "limit=10&dir=b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.query.formEncoded(), c.expected);
    }
}

// The typed reads warn about mistyped keys; those lines are not what these tests look at.
class MatrixExceptionTest : public ::testing::Test {
protected:
    // The logger is one instance shared by the whole process, so its sink is saved before it is
    // replaced.
    void SetUp() override {
        saved = Logger::instance().console;
        Logger::instance().console = [](const QString &) {};
    }
    // Runs even when a test's assertion failed, so later tests get the original sink back.
    void TearDown() override { Logger::instance().console = saved; }

    std::function<void(const QString &)> saved;
};

// A string errcode is kept as text even when unknown, while error() then falls back to M_UNKNOWN.
// Without an errcode, a known status decides: 401 gives M_FORBIDDEN even with no flows, and 403
// gives M_UNKNOWN even with flows. With no response at all, a flows list stands in for the 401.
TEST_F(MatrixExceptionTest, DerivedValues) {
    struct Case {
        const char *name;
        QJsonObject raw;
        // Empty means that the exception is built without an HTTP response, which is not the same
        // as having a status other than 401.
        std::optional<int> status;
        QString errcode;
        MatrixError error;
        QString errorMessage;
        bool requiresAuthentication;
        std::optional<QList<AuthenticationFlow>> flows;
    };
    const QList<AuthenticationFlow> sso{AuthenticationFlow{{"m.login.sso"}}};
    // In the row with four flows elements one survives. The string "stages", the bare 5 and the
    // list containing a 7 each discard their whole element, so the last one is not shortened to
    // its valid stage. A "flows" that is no list counts as absent and does not ask for
    // authentication.
    const Case cases[] = {
        {"unknown errcode", testing::jsonObject(R"({"errcode": "M_SOMETHING_NEW"})"), std::nullopt,
         "M_SOMETHING_NEW", MatrixError::M_UNKNOWN, "Unknown error", false, std::nullopt},
        {"known errcode",
         testing::jsonObject(R"({"errcode": "M_LIMIT_EXCEEDED", "error": "Slow down"})"),
         std::nullopt, "M_LIMIT_EXCEEDED", MatrixError::M_LIMIT_EXCEEDED, "Slow down", false,
         std::nullopt},
        {"flows element whose stages is not a list is skipped",
         testing::jsonObject(
             R"({"flows": [{"stages": "m.login.password"}, {"stages": ["m.login.sso"]}, 5,
                           {"stages": ["m.login.sso", 7]}]})"),
         std::nullopt, "M_FORBIDDEN", MatrixError::M_FORBIDDEN, "Require additional authentication",
         true, sso},
        {"flows not a list", testing::jsonObject(R"({"flows": {}, "session": "s"})"), std::nullopt,
         "M_UNKNOWN", MatrixError::M_UNKNOWN, "Unknown error", false, std::nullopt},
        {"status 401 without flows", QJsonObject{}, 401, "M_FORBIDDEN", MatrixError::M_FORBIDDEN,
         "Require additional authentication", true, std::nullopt},
        {"status 403 with flows",
         testing::jsonObject(R"({"flows": [{"stages": ["m.login.sso"]}]})"), 403, "M_UNKNOWN",
         MatrixError::M_UNKNOWN, "Unknown error", false, sso},
        {"errcode of wrong type", testing::jsonObject(R"({"errcode": 5, "error": ["x"]})"),
         std::nullopt, "M_UNKNOWN", MatrixError::M_UNKNOWN, "Unknown error", false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<HttpResponse> response;
        if (c.status) {
            response = HttpResponse{*c.status, {}, {}, {}};
        }
        const MatrixException e(c.raw, response);
        EXPECT_EQ(e.errcode(), c.errcode);
        EXPECT_EQ(e.error(), c.error);
        EXPECT_EQ(e.errorMessage(), c.errorMessage);
        EXPECT_EQ(e.requiresAuthentication(), c.requiresAuthentication);
        EXPECT_EQ(e.authenticationFlows(), c.flows);
        EXPECT_EQ(e.toString(), c.errcode + ": " + c.errorMessage);
        // message() must match toString(), so a caller that catches the general type sees the code
        // as well as the text.
        EXPECT_EQ(e.message(), e.toString());
    }
}

TEST_F(MatrixExceptionTest, OtherFields) {
    const MatrixException e(
        testing::jsonObject(R"({"errcode": "M_UNKNOWN_TOKEN", "retry_after_ms": 2500,
        "soft_logout": true, "session": "s9", "params": {"m.login.terms": {"policies": {}}},
        "completed": ["m.login.dummy"]})"));
    EXPECT_EQ(e.retryAfterMs(), 2500);
    // Compared with true instead of tested for truth, because an optional holding false would also
    // count as true.
    EXPECT_EQ(e.softLogout(), true);
    EXPECT_EQ(e.session(), "s9");
    EXPECT_EQ(e.authenticationParams(),
              testing::jsonObject(R"({"m.login.terms": {"policies": {}}})"));
    EXPECT_EQ(e.completedAuthenticationFlows(), QStringList{"m.login.dummy"});

    const MatrixException bare(QJsonObject{});
    EXPECT_EQ(bare.retryAfterMs(), std::nullopt);
    EXPECT_EQ(bare.softLogout(), std::nullopt);
    EXPECT_EQ(bare.session(), std::nullopt);
    EXPECT_EQ(bare.authenticationParams(), std::nullopt);
    // A missing "completed" gives an empty list, whereas the other fields distinguish absence with
    // an empty optional.
    EXPECT_TRUE(bare.completedAuthenticationFlows().isEmpty());
}

// Pins the numeric order of the enum as well as the spelling: position i in the list must be
// MatrixError(i). A new code has to be added here at the same position as in the enum.
TEST(MatrixErrorTest, CodesInOrderWithNames) {
    const QStringList expected = {"M_UNKNOWN",
                                  "M_UNKNOWN_TOKEN",
                                  "M_NOT_FOUND",
                                  "M_FORBIDDEN",
                                  "M_LIMIT_EXCEEDED",
                                  "M_USER_IN_USE",
                                  "M_THREEPID_IN_USE",
                                  "M_THREEPID_DENIED",
                                  "M_THREEPID_NOT_FOUND",
                                  "M_THREEPID_AUTH_FAILED",
                                  "M_TOO_LARGE",
                                  "M_MISSING_PARAM",
                                  "M_UNSUPPORTED_ROOM_VERSION",
                                  "M_UNRECOGNIZED",
                                  "M_BAD_JSON",
                                  "M_NOT_JSON",
                                  "M_UNAUTHORIZED",
                                  "M_USER_DEACTIVATED",
                                  "M_INVALID_USERNAME",
                                  "M_ROOM_IN_USE",
                                  "M_INVALID_ROOM_STATE",
                                  "M_SERVER_NOT_TRUSTED",
                                  "M_INCOMPATIBLE_ROOM_VERSION",
                                  "M_BAD_STATE",
                                  "M_GUEST_ACCESS_FORBIDDEN",
                                  "M_CAPTCHA_NEEDED",
                                  "M_CAPTCHA_INVALID",
                                  "M_INVALID_PARAM",
                                  "M_EXCLUSIVE",
                                  "M_RESOURCE_LIMIT_EXCEEDED",
                                  "M_CANNOT_LEAVE_SERVER_NOTICE_ROOM"};
    // Must be fatal, since the loop below indexes the list up to matrixErrorCount and would run
    // past its end if the list were shorter.
    ASSERT_EQ(expected.size(), matrixErrorCount);
    for (int i = 0; i < matrixErrorCount; ++i) {
        SCOPED_TRACE(expected[i].toStdString());
        EXPECT_EQ(matrixErrorName(MatrixError(i)), expected[i]);
        EXPECT_EQ(matrixErrorFromName(expected[i]), MatrixError(i));
    }
    // Unknown names give no value here, and the fallback to M_UNKNOWN happens in MatrixException.
    // Matching is case-sensitive, so "m_unknown" is not found.
    EXPECT_EQ(matrixErrorFromName("M_NOPE"), std::nullopt);
    EXPECT_EQ(matrixErrorFromName("m_unknown"), std::nullopt);
}

} // namespace
} // namespace zv
