/*
 * Drives TelegramBridgeApi through a NetworkHttpClient against fake servers and checks both ends
 * of each call: the request the server recorded and the value or exception the caller gets. The
 * helpers build an api for one fixed user and turn a failed call into its error kind and text.
 * FakeTelegramBridge plays a whole bridge with logins and contacts, while a bare FakeHttpServer
 * serves scripted answers, held answers and redirects. Recorded requests pile up on the server, so
 * a test that reads the last request or a count has to clear or finish earlier calls first.
 */
#include "api/network_http_client.h"
#include "company/telegram/telegram_bridge_api.h"
#include "support/coro.h"
#include "support/fake_telegram_bridge.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeHttpServer;
using testing::FakeTelegramBridge;
using testing::RecordedRequest;
using testing::ScriptedResponse;

CompanyHostRule loopbackRule() {
    return {CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
}

// The base URL goes in exactly as given, with or without a closing slash, and the user is the one
// the tests expect back in the user_id query item. No client is linked here, so the api has nobody
// to renew a refused token with.
std::unique_ptr<TelegramBridgeApi> makeApi(const QString &baseUrl,
                                           const QString &token = QStringLiteral("tok")) {
    return std::make_unique<TelegramBridgeApi>(token, baseUrl, QStringLiteral("@alice:localhost"),
                                               std::make_shared<NetworkHttpClient>(),
                                               Clock::system(), loopbackRule());
}

// The kind and text of the call's TelegramBridgeApiError; a test failure otherwise.
template <typename T>
std::pair<TelegramBridgeErrorKind, std::optional<QString>> apiErrorOf(QCoro::Task<T> task) {
    // The failure is caught here and not in each test, so a table of cases can go on after one bad
    // entry. The two texts in angle brackets keep a wrong outcome apart from a real error of kind
    // other, which may come without a text.
    try {
        await(std::move(task));
    } catch (const TelegramBridgeApiError &e) {
        return {e.kind(), e.error()};
    } catch (const std::exception &e) {
        ADD_FAILURE() << "expected TelegramBridgeApiError, got " << e.what();
        return {TelegramBridgeErrorKind::other, QStringLiteral("<wrong failure>")};
    }
    ADD_FAILURE() << "expected TelegramBridgeApiError";
    return {TelegramBridgeErrorKind::other, QStringLiteral("<no failure>")};
}

TEST(TelegramBridgeApiTest, PathPrefixKeepsOneSlashAndEveryRequestNamesTheUser) {
    FakeTelegramBridge bridge;
    // Both spellings of the base URL must give one path: with a prefix /p, "/p" and "/p/" both
    // lead to "/p/whoami", never to "/p//whoami".
    for (const QString &suffix : {QString(), QStringLiteral("/")}) {
        SCOPED_TRACE(suffix.toStdString());
        // Without this, a second pass that sent nothing would be checked against the request of
        // the first.
        bridge.server().clearRequests();
        auto api = makeApi(bridge.baseUrl().toString() + suffix);
        const TelegramBridgeWhoami whoami = await(api->whoami());
        EXPECT_TRUE(whoami.logins.isEmpty());
        const RecordedRequest request = bridge.server().lastRequest();
        EXPECT_EQ(request.path, bridge.path(QStringLiteral("whoami")));
        EXPECT_EQ(request.queryValue(QStringLiteral("user_id")), "@alice:localhost");
        EXPECT_FALSE(request.query.hasQueryItem(QStringLiteral("login_id")));
        EXPECT_EQ(request.headers.value("authorization"), "Bearer tok");
        // The content type is sent even with a GET that has no body.
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
    }
}

TEST(TelegramBridgeApiTest, LoginIdTravelsOnlyWithTheFiveLoginCalls) {
    FakeTelegramBridge bridge;
    // The calls below need this contact: resolve, dm and group name u1, and the search for "som"
    // is the start of "Somchai".
    bridge.addContact(QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")},
                                  {QStringLiteral("name"), QStringLiteral("Somchai")}});
    bridge.addLogin(QStringLiteral("@alice:localhost"),
                    FakeTelegramBridge::Login::make(QStringLiteral("tg1")));
    auto api = makeApi(bridge.baseUrl().toString());
    const QString login = QStringLiteral("tg1");

    struct Case {
        const char *name;
        // The calls return different types, so each is wrapped in a coroutine without a result. A
        // coroutine lambda reaches its captures through the closure object, which must therefore
        // outlive the run; the closures live in the cases array until the loop is over.
        std::function<QCoro::Task<void>()> call;
        bool withLogin;
    };
    TelegramBridgeApi &a = *api;
    // Logout comes last because the calls before it name the tg1 login it acts on. It takes a
    // login as well, yet withLogin is false: the id must not show up as the login_id query item.
    const Case cases[] = {
        {"whoami", [&]() -> QCoro::Task<void> { co_await a.whoami(); }, false},
        {"contacts", [&]() -> QCoro::Task<void> { co_await a.contacts(login); }, true},
        {"resolve",
         [&]() -> QCoro::Task<void> { co_await a.resolveIdentifier(login, QStringLiteral("u1")); },
         true},
        {"search",
         [&]() -> QCoro::Task<void> { co_await a.searchUsers(login, QStringLiteral("som")); },
         true},
        {"dm", [&]() -> QCoro::Task<void> { co_await a.createDm(login, QStringLiteral("u1")); },
         true},
        {"group",
         [&]() -> QCoro::Task<void> {
             const QStringList people{QStringLiteral("u1")};
             co_await a.createGroup(login, QStringLiteral("Team"), people);
         },
         true},
        {"start", [&]() -> QCoro::Task<void> { co_await a.startLogin(QStringLiteral("phone")); },
         false},
        {"logout", [&]() -> QCoro::Task<void> { co_await a.logout(login); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each call is finished before the next one starts, so the last recorded request belongs
        // to this case.
        await(c.call());
        const RecordedRequest request = bridge.server().lastRequest();
        EXPECT_EQ(request.queryValue(QStringLiteral("user_id")), "@alice:localhost");
        EXPECT_EQ(request.query.hasQueryItem(QStringLiteral("login_id")), c.withLogin);
        if (c.withLogin) {
            EXPECT_EQ(request.queryValue(QStringLiteral("login_id")), login);
        }
    }
    // The group's name is wrapped in an object of its own, while the participants are a plain
    // list: {"name":{"name":"Team"},"participants":["u1"]}.
    const RecordedRequest group = bridge.requests(QStringLiteral("create_group")).last();
    EXPECT_EQ(group.json(),
              (QJsonObject{{QStringLiteral("name"),
                            QJsonObject{{QStringLiteral("name"), QStringLiteral("Team")}}},
                           {QStringLiteral("participants"), QJsonArray{QStringLiteral("u1")}}}));
}

TEST(TelegramBridgeApiTest, AnswersMapToResultsAndErrorKinds) {
    FakeHttpServer server;
    auto api = makeApi(server.baseUrl().toString() + QStringLiteral("/bridge"));
    const QString path = QStringLiteral("/bridge/whoami");
    const QJsonObject withError{{QStringLiteral("error"), QStringLiteral("Slow down")}};

    // An empty body in a successful answer counts as an empty object, whereas the first two cases
    // below show that an array or HTML is an error.
    server.enqueue("GET", path, ScriptedResponse::raw({}, "application/json"));
    EXPECT_TRUE(await(api->request("GET", {QStringLiteral("whoami")})).isEmpty());

    struct Case {
        const char *name;
        ScriptedResponse answer;
        TelegramBridgeErrorKind kind;
        std::optional<QString> error;
    };
    // The status decides first: 401 and 403 give unauthorized, 404 and 502 give unavailable, and
    // both keep the server's text if there is one. Other refusals such as 400 and 429 give other,
    // but only with a readable error text; a 400 whose error is the number 7 falls back to
    // unavailable. A 200 that is no object is unavailable too, while an object that is well formed
    // but breaks the whoami record is other.
    const Case cases[] = {
        {"array", ScriptedResponse::json(QJsonArray{}), TelegramBridgeErrorKind::unavailable, {}},
        {"not json",
         ScriptedResponse::raw("<html>", "text/html"),
         TelegramBridgeErrorKind::unavailable,
         {}},
        {"403", ScriptedResponse::json(withError, 403), TelegramBridgeErrorKind::unauthorized,
         QStringLiteral("Slow down")},
        {"401 unlinked",
         ScriptedResponse::json(QJsonObject(), 401),
         TelegramBridgeErrorKind::unauthorized,
         {}},
        {"404", ScriptedResponse::json(withError, 404), TelegramBridgeErrorKind::unavailable,
         QStringLiteral("Slow down")},
        {"502",
         ScriptedResponse::raw("Bad gateway", "text/plain", 502),
         TelegramBridgeErrorKind::unavailable,
         {}},
        {"400", ScriptedResponse::json(withError, 400), TelegramBridgeErrorKind::other,
         QStringLiteral("Slow down")},
        {"429", ScriptedResponse::json(withError, 429), TelegramBridgeErrorKind::other,
         QStringLiteral("Slow down")},
        {"error not a text",
         ScriptedResponse::json(QJsonObject{{QStringLiteral("error"), 7}}, 400),
         TelegramBridgeErrorKind::unavailable,
         {}},
        {"whoami login without id",
         ScriptedResponse::json(QJsonObject{{QStringLiteral("logins"), QJsonArray{7}}}),
         TelegramBridgeErrorKind::other,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The count at the end of the loop body must cover this case alone, so that a hidden retry
        // would show as 2.
        server.clearRequests();
        server.enqueue("GET", path, c.answer);
        const auto [kind, error] = apiErrorOf(api->whoami());
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(error, c.error);
        // Without a linked account a 401 is not retried.
        EXPECT_EQ(server.requestCount(path), 1);
    }
    // Failed calls have to give up their place among the open requests just as the successful one
    // does.
    EXPECT_EQ(api->openRequestCount(), 0);
}

TEST(TelegramBridgeApiTest, DisposeMidRequestCancelsSilently) {
    FakeHttpServer server;
    std::optional<testing::Responder> held;
    // The route keeps the responder and sends nothing, which leaves the request open for as long
    // as the test wants.
    server.routeDeferred(
        "GET", QStringLiteral("/whoami"),
        [&](const RecordedRequest &, testing::Responder responder) { held = responder; });
    auto api = makeApi(server.baseUrl().toString());
    bool cancelled = false;
    bool otherFailure = false;
    bool ended = false;
    // Every outcome is caught inside the coroutine and turned into a flag, so awaiting the task at
    // the end cannot throw.
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await api->whoami();
        } catch (const TelegramBridgeCancelled &) {
            cancelled = true;
        } catch (...) {
            otherFailure = true;
        }
        ended = true;
    };
    // A QCoro task starts running when it is called, so the request goes out while the test
    // carries on.
    QCoro::Task<void> running = run();
    // Dispose must strike while the server already has the request; before that point the test
    // would only cover a call that was never sent.
    ASSERT_TRUE(testing::processEventsUntil([&] { return held.has_value(); }));
    EXPECT_EQ(api->openRequestCount(), 1);
    api->dispose();
    // The server has still not answered, so the coroutine can only end through the dispose.
    ASSERT_TRUE(testing::processEventsUntil([&] { return ended; }));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(otherFailure);
    EXPECT_EQ(api->openRequestCount(), 0);
    // A disposed client sends nothing more.
    const int before = server.requestCount();
    EXPECT_THROW(await(api->whoami()), TelegramBridgeCancelled);
    EXPECT_EQ(server.requestCount(), before);
    // The answer comes after the cancellation, when nobody waits for it any more.
    held->respond(ScriptedResponse::json(QJsonObject()));
    await(std::move(running));
}

TEST(TelegramBridgeApiTest, RedirectOffTheBridgeOriginDropsTheToken) {
    FakeHttpServer bridge;
    FakeHttpServer elsewhere;
    // The second server gives a valid whoami, so the call succeeds only if the redirect is really
    // followed.
    elsewhere.route("GET", QStringLiteral("/whoami"), [](const RecordedRequest &) {
        return ScriptedResponse::json(QJsonObject{{QStringLiteral("logins"), QJsonArray()}});
    });
    // The target is a different server and so a different origin. A 307 keeps the method, which is
    // why the GET route there matches.
    bridge.enqueue(
        "GET", QStringLiteral("/whoami"),
        ScriptedResponse::redirect(
            307, (elsewhere.baseUrl().toString() + QStringLiteral("/whoami?user_id=x")).toUtf8()));
    auto api = makeApi(bridge.baseUrl().toString(), QStringLiteral("secret-token"));
    await(api->whoami());
    // This has to hold before the last request is read; with no request there, the check for a
    // missing header would mean nothing.
    ASSERT_EQ(elsewhere.requestCount(QStringLiteral("/whoami")), 1);
    EXPECT_FALSE(elsewhere.lastRequest().headers.contains("authorization"));
    EXPECT_EQ(bridge.lastRequest().headers.value("authorization"), "Bearer secret-token");
}

TEST(TelegramBridgeApiTest, CompleteOrUnknownStepIsNeverSent) {
    FakeTelegramBridge bridge;
    auto api = makeApi(bridge.baseUrl().toString());
    // Neither type asks the user for input, so there is nothing to submit. The refusal comes from
    // the client itself but has the same exception type as a server error, and the count of 0
    // shows that it comes before any request.
    for (const auto type :
         {TelegramBridgeLoginStepType::complete, TelegramBridgeLoginStepType::unknown}) {
        TelegramBridgeLoginStep step;
        step.type = type;
        step.loginId = QStringLiteral("p1");
        const auto [kind, error] = apiErrorOf(api->submitLoginStep(step, {}));
        EXPECT_EQ(kind, TelegramBridgeErrorKind::other);
    }
    EXPECT_EQ(bridge.requestCount(), 0);
}

TEST(TelegramBridgeApiTest, PhoneFlowLinksAnAccount) {
    FakeTelegramBridge bridge;
    auto api = makeApi(bridge.baseUrl().toString());
    // Each answer is the input of the next submit, because the step carries the login id that the
    // path is built from. The order is phone number, code, password, complete.
    TelegramBridgeLoginStep step = await(api->startLogin(QStringLiteral("phone")));
    ASSERT_EQ(step.type, TelegramBridgeLoginStepType::userInput);
    ASSERT_EQ(step.fields.size(), 1);
    EXPECT_EQ(step.fields[0].type, "phone_number");
    step = await(api->submitLoginStep(
        step, QJsonObject{{QStringLiteral("phone_number"), QStringLiteral("66812345678")}}));
    ASSERT_EQ(step.fields.size(), 1);
    EXPECT_EQ(step.fields[0].id, "code");
    // Read before the next submit replaces it. The path is built with the login id of the new
    // step, so a match also shows that the id stays the same from step to step; the last part
    // names the kind of step.
    const RecordedRequest sent = bridge.server().lastRequest();
    EXPECT_EQ(sent.path, bridge.path(QStringLiteral("login/step/") + step.loginId +
                                     QStringLiteral("/phone/user_input")));
    step = await(api->submitLoginStep(
        step, QJsonObject{{QStringLiteral("code"), QString::fromLatin1(bridge.loginCode)}}));
    step = await(api->submitLoginStep(
        step,
        QJsonObject{{QStringLiteral("password"), QString::fromLatin1(bridge.twoFactorPassword)}}));
    EXPECT_EQ(step.type, TelegramBridgeLoginStepType::complete);
    // The finished login shows up in whoami with the number typed in the first step. It is still
    // connecting at this point, so complete does not mean connected.
    const TelegramBridgeWhoami whoami = await(api->whoami());
    ASSERT_EQ(whoami.logins.size(), 1);
    EXPECT_EQ(whoami.logins[0].phone, "66812345678");
    EXPECT_EQ(whoami.logins[0].state, TelegramBridgeLoginState::connecting);
}

} // namespace
} // namespace zv
