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

QJsonObject reportJson(qint64 id) {
    return QJsonObject{{"report_id", id},
                       {"received_ts", 1'700'000'000},
                       {"room_id", "!room:localhost"},
                       {"event_id", QStringLiteral("$event%1").arg(id)},
                       {"reporter_id", "@bob:localhost"},
                       {"reason", "spam"}};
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

TEST_F(AdminModelsTest, SearchSendsTheQueryOnlyWhenThereIsOne) {
    EmployeesModel model(api);
    EmployeeSearch search(api, model);
    await(search.run(QStringLiteral("  "), false));
    QJsonObject body = company.lastRequest(QStringLiteral("admin/users")).json();
    EXPECT_FALSE(body.contains("query"));
    EXPECT_EQ(body.value("include_deactivated"), QJsonValue(false));
    ASSERT_EQ(model.employees().size(), 2);
    EXPECT_EQ(model.employees()[1].displayName, "@carol:localhost");
    EXPECT_FALSE(model.employees()[1].lastSeen.has_value());
    EXPECT_TRUE(model.employees()[0].lastSeen.has_value());
    EXPECT_TRUE(model.employees()[0].roles.contains(EmployeeRole::developer));

    await(search.run(QStringLiteral(" bob "), true));
    body = company.lastRequest(QStringLiteral("admin/users")).json();
    EXPECT_EQ(body.value("query").toString(), "bob");
    EXPECT_EQ(body.value("include_deactivated"), QJsonValue(true));
    ASSERT_EQ(model.employees().size(), 1);
    EXPECT_FALSE(search.error());
}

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

TEST_F(AdminModelsTest, RoleChangesShowAtOnceAndAreUndoneOnFailure) {
    EmployeesModel model(api);
    EmployeeSearch search(api, model);
    await(search.run(QString(), false));
    const QString bob = QStringLiteral("@bob:localhost");

    QCoro::Task<void> first = model.toggleRole(bob, EmployeeRole::loginApprover, true);
    EXPECT_TRUE(model.employeeById(bob)->roles.contains(EmployeeRole::loginApprover));
    EXPECT_TRUE(model.isBusy(bob));
    // A second change meanwhile is ignored.
    await(model.toggleRole(bob, EmployeeRole::developer, false));
    EXPECT_TRUE(model.employeeById(bob)->roles.contains(EmployeeRole::developer));
    await(std::move(first));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/roles/set")), 1);
    EXPECT_TRUE(model.employeeById(bob)->roles.contains(EmployeeRole::loginApprover));
    EXPECT_FALSE(model.isBusy(bob));

    company.enqueue(QStringLiteral("admin/roles/set"),
                    ScriptedResponse::json(QJsonObject{{"error", "internal"}}, 500));
    EXPECT_THROW(await(model.toggleRole(bob, EmployeeRole::caseReporter, true)), CompanyApiError);
    EXPECT_FALSE(model.employeeById(bob)->roles.contains(EmployeeRole::caseReporter));

    company.enqueue(QStringLiteral("admin/users/set-admin"),
                    ScriptedResponse::json(QJsonObject{{"error", "protected_user"}}, 403));
    EXPECT_THROW(await(model.setAdmin(bob, true)), CompanyApiError);
    EXPECT_FALSE(model.employeeById(bob)->admin);
    await(model.setAdmin(bob, true));
    EXPECT_TRUE(model.employeeById(bob)->admin);
}

TEST_F(AdminModelsTest, AReportTheServerNoLongerKnowsDisappearsAndTheListReloads) {
    company.addReport(reportJson(1));
    company.addReport(reportJson(2));
    ReportsModel reports(api);
    await(reports.reload());
    ASSERT_EQ(reports.reports().size(), 2);
    EXPECT_EQ(api->openReportCount(), 2);
    EXPECT_EQ(reports.reports()[0].reporterName, "@bob:localhost");

    await(reports.handle(1));
    EXPECT_EQ(reports.reports().size(), 1);
    EXPECT_EQ(api->openReportCount(), 1);

    company.enqueue(QStringLiteral("admin/reports/handle"),
                    ScriptedResponse::json(QJsonObject{{"error", "not_found"}}, 404));
    const int loads = company.requestCount(QStringLiteral("admin/reports"));
    await(reports.handle(2));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/reports")), loads + 1);
    // The server still lists it; handled here, it stays hidden.
    EXPECT_TRUE(reports.reports().isEmpty());
    EXPECT_FALSE(reports.inProgress(2));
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
