#include "api/matrix_api.h"
#include "api/network_http_client.h"
#include "company/admin/admin_models.h"
#include "company/api/company_api.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeCompanyServer;
using testing::ScriptedResponse;

const QString alice = QStringLiteral("@alice:localhost");

QJsonObject employeeJson(const QString &userId, const QString &name) {
    return QJsonObject{{"user_id", userId},
                       {"display_name", name},
                       {"phone", "0812345678"},
                       {"login_id", userId.mid(1, 3)},
                       {"has_phone", true},
                       {"has_id_code", false},
                       {"admin", false},
                       {"owner", false},
                       {"deactivated", false},
                       {"roles", QJsonArray{"developer"}},
                       {"last_seen_ts", qint64(1'700'000'000'000)},
                       {"devices", 2}};
}

// An administrator's models against the fake company server.
class AdminModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        homeserver.addUser(alice, QStringLiteral("pw"));
        matrix = std::make_shared<MatrixApi>(http, homeserver.baseUrl(),
                                             homeserver.createSession(alice).accessToken);
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.setCompanyRoles(alice, true, false);
        std::shared_ptr<MatrixApi> account = matrix;
        api = std::make_shared<CompanyApi>(
            company.baseUrl().toString(), http,
            [account](AbortTrigger abort) {
                return account->requestOpenIdToken(alice, {}, std::move(abort));
            },
            clock);
        company.addAdminEmployee(employeeJson("@bob:localhost", "Bob"));
        QJsonObject nameless = employeeJson("@carol:localhost", "");
        nameless.remove("display_name");
        nameless.remove("last_seen_ts");
        company.addAdminEmployee(nameless);
    }

    std::shared_ptr<HttpClient> http = std::make_shared<NetworkHttpClient>();
    testing::FakeHomeserver homeserver;
    FakeCompanyServer company;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<MatrixApi> matrix;
    std::shared_ptr<CompanyApi> api;
};

TEST_F(AdminModelsTest, AnEmployeeWithoutLoginIdFailsTheListAsUnavailable) {
    QJsonObject broken = employeeJson("@dan:localhost", "Dan");
    broken.remove("login_id");
    company.addAdminEmployee(broken);
    try {
        await(api->listEmployees(false, QString()));
        FAIL() << "listed";
    } catch (const CompanyApiError &error) {
        EXPECT_EQ(error.error(), "unavailable");
    }
}

TEST_F(AdminModelsTest, DevicesComeNewestFirst) {
    QJsonObject bob = employeeJson("@bob:localhost", "Bob");
    bob.insert("device_list",
               QJsonArray{QJsonObject{{"device_id", "OLD"}, {"last_seen_ts", qint64(1000)}},
                          QJsonObject{{"device_id", "NEVER"}},
                          QJsonObject{{"device_id", "NEW"},
                                      {"display_name", "Phone"},
                                      {"last_seen_ts", qint64(5000)}}});
    company.addAdminEmployee(bob);
    EmployeeDevicesView view(api, QStringLiteral("@bob:localhost"), true);
    await(view.load());
    ASSERT_EQ(view.devices().size(), 3);
    EXPECT_EQ(view.devices()[0].shownName(), "Phone");
    EXPECT_EQ(view.devices()[1].shownName(), "OLD");
    EXPECT_EQ(view.devices()[2].shownName(), "NEVER");
}

// Signing out every own device from the administration page ends this client's session.
class AfterEmployeeLogoutTest : public testing::SignedInClientFixture {};

TEST_F(AfterEmployeeLogoutTest, OwnDevicesEndTheSessionOthersDoNot) {
    EXPECT_FALSE(
        await(afterEmployeeLogout(*client, QStringLiteral("@bob:localhost"), std::nullopt)));
    EXPECT_FALSE(await(afterEmployeeLogout(*client, session.userId, QStringList{"OTHER"})));
    EXPECT_TRUE(client->isLogged());
    EXPECT_TRUE(await(afterEmployeeLogout(*client, session.userId, std::nullopt)));
    EXPECT_FALSE(client->isLogged());
}

} // namespace
} // namespace zv
