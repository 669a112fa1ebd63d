#include "api/matrix_api.h"
#include "api/network_http_client.h"
#include "company/api/company_api.h"
#include "company/api/company_ext_api.h"
#include "company/http/company_only_http_client.h"
#include "company/signin/qr_login_api.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::FakeClock;
using testing::FakeCompanyServer;
using testing::FakeHomeserver;
using testing::RecordedRequest;
using testing::ScriptedResponse;

const QString alice = QStringLiteral("@alice:localhost");
const QString openIdPath = QStringLiteral("/_matrix/client/v3/user/@alice:localhost/openid");

// A signed-in account's company API against the fake company server, whose OpenID check
// asks the fake homeserver the tokens came from.
class CompanyApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        homeserver.addUser(alice, QStringLiteral("pw"));
        matrix = std::make_shared<MatrixApi>(http, homeserver.baseUrl(),
                                             homeserver.createSession(alice).accessToken);
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        std::shared_ptr<MatrixApi> account = matrix;
        api = std::make_shared<CompanyApi>(
            company.baseUrl().toString() + QStringLiteral("///"), http,
            [account](AbortTrigger abort) {
                return account->requestOpenIdToken(alice, {}, std::move(abort));
            },
            clock);
    }

    int tokenRequests() const { return homeserver.server().requestCount(openIdPath); }

    std::shared_ptr<HttpClient> http = std::make_shared<CompanyOnlyHttpClient>(
        std::make_shared<NetworkHttpClient>(), CompanyHostRule{{}, true, {}});
    FakeHomeserver homeserver;
    FakeCompanyServer company;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<MatrixApi> matrix;
    std::shared_ptr<CompanyApi> api;
};

QCoro::Task<void> postBoth(std::shared_ptr<CompanyApi> api) {
    QCoro::Task<QJsonObject> first = api->post(QStringLiteral("admin/whoami"));
    QCoro::Task<QJsonObject> second = api->post(QStringLiteral("admin/whoami"));
    co_await std::move(first);
    co_await std::move(second);
}

TEST_F(CompanyApiTest, ParallelCallsShareOneTokenWhichTheServerAccepts) {
    await(postBoth(api));
    EXPECT_EQ(tokenRequests(), 1);
    const QList<RecordedRequest> calls = company.requests(QStringLiteral("admin/whoami"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].path, company.basePath() + QStringLiteral("/admin/whoami"));
    EXPECT_EQ(calls[0].json().value("openid_token"), calls[1].json().value("openid_token"));

    // A caller's own "openid_token" gives way to the account's.
    const QJsonObject answer =
        await(api->post(QStringLiteral("admin/whoami"), QJsonObject{{"openid_token", "forged"}}));
    EXPECT_EQ(answer.value("user_id"), alice);
    EXPECT_EQ(tokenRequests(), 1);

    // The token is used until it expires.
    clock->advance(3600s);
    await(api->post(QStringLiteral("admin/whoami")));
    EXPECT_EQ(tokenRequests(), 2);
}

TEST_F(CompanyApiTest, AnUnauthorisedAnswerForgetsTheToken) {
    await(api->post(QStringLiteral("admin/whoami")));
    company.enqueue(QStringLiteral("admin/whoami"),
                    ScriptedResponse::json(QJsonObject{{"error", "unauthorized"}}, 401));
    EXPECT_THROW(await(api->post(QStringLiteral("admin/whoami"))), CompanyApiError);
    EXPECT_EQ(tokenRequests(), 1);
    await(api->post(QStringLiteral("admin/whoami")));
    EXPECT_EQ(tokenRequests(), 2);
}

TEST_F(CompanyApiTest, FailuresCarryErrorStatusAndRetryAfter) {
    struct Case {
        const char *name;
        ScriptedResponse answer;
        QString error;
        std::optional<int> status;
        std::optional<qint64> retryAfter;
    };
    const Case cases[] = {
        {"forbidden", ScriptedResponse::json(QJsonObject{{"error", "not_admin"}}, 403), "not_admin",
         403, std::nullopt},
        {"limited",
         ScriptedResponse::json(QJsonObject{{"error", "rate_limited"}, {"retry_after", 30}}, 429),
         "rate_limited", 429, 30},
        {"no error text", ScriptedResponse::json(QJsonObject(), 403), "unavailable", 403,
         std::nullopt},
        {"html", ScriptedResponse::raw("<html>oops</html>", "text/html", 500), "unavailable",
         std::nullopt, std::nullopt},
        {"list", ScriptedResponse::json(QJsonArray{1, 2}), "unavailable", std::nullopt,
         std::nullopt},
        {"error not text", ScriptedResponse::json(QJsonObject{{"error", 5}}, 400), "unavailable",
         std::nullopt, std::nullopt},
        {"dropped", ScriptedResponse::drop(), "unavailable", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        company.route(QStringLiteral("admin/users"),
                      [answer = c.answer](const RecordedRequest &) { return answer; });
        try {
            await(api->post(QStringLiteral("admin/users")));
            ADD_FAILURE() << "no error";
        } catch (const CompanyApiError &e) {
            EXPECT_EQ(e.error(), c.error);
            EXPECT_EQ(e.status(), c.status);
            EXPECT_EQ(e.retryAfter(), c.retryAfter);
        }
    }
}

TEST_F(CompanyApiTest, WhoamiIsCachedAndKeptOnlyThroughRateLimits) {
    company.setCompanyRoles(alice, true, false);
    api->setOpenReportCount(4);
    const CompanyWhoami first = await(api->whoami());
    EXPECT_EQ(first, (CompanyWhoami{alice, true, false, false, 0}));
    EXPECT_EQ(api->openReportCount(), 0);
    await(api->whoami());
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/whoami")), 1);

    company.enqueue(QStringLiteral("admin/whoami"),
                    ScriptedResponse::json(QJsonObject{{"error", "slow"}}, 429));
    EXPECT_THROW(await(api->whoami(true)), CompanyApiError);
    EXPECT_EQ(await(api->whoami()), first);
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/whoami")), 2);

    company.enqueue(QStringLiteral("admin/whoami"),
                    ScriptedResponse::json(QJsonObject{{"error", "boom"}}, 500));
    EXPECT_THROW(await(api->whoami(true)), CompanyApiError);
    await(api->whoami());
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/whoami")), 4);
}

TEST_F(CompanyApiTest, DeletingDevicesSignsThemOutOfTheHomeserver) {
    company.setDeviceSignOut([this](const QString &userId, const QStringList &deviceIds) {
        for (const QString &deviceId : deviceIds) {
            homeserver.signOutDevice(userId, deviceId);
        }
    });
    const auto phone = homeserver.createSession(alice, QStringLiteral("PHONE"));
    const auto laptop = homeserver.createSession(alice, QStringLiteral("LAPTOP"));
    const auto tablet = homeserver.createSession(alice, QStringLiteral("TABLET"));

    await(api->deleteDevices({QStringLiteral("PHONE"), QStringLiteral("TABLET")}));

    const RecordedRequest call = company.lastRequest(QStringLiteral("devices/delete"));
    EXPECT_EQ(call.json().value(QStringLiteral("device_ids")),
              QJsonArray({QStringLiteral("PHONE"), QStringLiteral("TABLET")}));
    EXPECT_FALSE(homeserver.session(phone.accessToken).has_value());
    EXPECT_FALSE(homeserver.session(tablet.accessToken).has_value());
    EXPECT_TRUE(homeserver.session(laptop.accessToken).has_value());

    company.enqueue(QStringLiteral("devices/delete"),
                    ScriptedResponse::json(QJsonObject{{"error", "forbidden"}}, 403));
    EXPECT_THROW(await(api->deleteDevices({QStringLiteral("LAPTOP")})), CompanyApiError);
    EXPECT_TRUE(homeserver.session(laptop.accessToken).has_value());
}

TEST_F(CompanyApiTest, LinkedAccountsComeFromTheExtEndpoint) {
    company.route(QStringLiteral("ext/links"), [this](const RecordedRequest &request) {
        if (!homeserver.openIdUserId(request.json().value("openid_token").toString())) {
            return ScriptedResponse::json(QJsonObject{{"error", "unauthorized"}}, 401);
        }
        const QJsonArray links{QJsonObject{{"site", "hr"},
                                           {"site_name", "HR portal"},
                                           {"account", "alice.w"},
                                           {"linked_at", "2026-01-02T03:04:05Z"}}};
        return ScriptedResponse::json(QJsonObject{{"links", links}});
    });
    CompanyExtApi ext(company.baseUrl().toString() + QStringLiteral("//"), http, clock);
    const QList<LinkedAccount> accounts =
        await(fetchLinkedAccounts(ext, await(api->openIdToken())));
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].siteName, "HR portal");
    EXPECT_EQ(accounts[0].linkedAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_FALSE(accounts[0].lastLoginAt);

    struct Case {
        ScriptedResponse answer;
        QrLoginErrorKind kind;
    };
    const Case cases[] = {
        {ScriptedResponse::json(QJsonObject(), 410), QrLoginErrorKind::expired},
        {ScriptedResponse::json(QJsonObject(), 429), QrLoginErrorKind::rateLimited},
        {ScriptedResponse::json(QJsonObject(), 500), QrLoginErrorKind::unavailable},
        {ScriptedResponse::json(QJsonArray()), QrLoginErrorKind::unavailable}};
    for (const Case &c : cases) {
        company.enqueue(QStringLiteral("ext/links"), c.answer);
        try {
            await(fetchLinkedAccounts(ext, QStringLiteral("t")));
            ADD_FAILURE() << "no error";
        } catch (const QrLoginError &e) {
            EXPECT_EQ(e.kind(), c.kind);
        }
    }
}

} // namespace
} // namespace zv
