#include "pages/admin/admin_console_model.h"
#include "support/admin_company_fixture.h"
#include "support/coro.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeCompanyServer;
using testing::ScriptedResponse;

using testing::adminEmployeeJson;

const QString bob = QStringLiteral("@bob:localhost");

QJsonObject reportJson(qint64 id) {
    return QJsonObject{{"report_id", id},
                       {"received_ts", 1'700'000'000},
                       {"room_id", "!room:localhost"},
                       {"event_id", QStringLiteral("$event%1").arg(id)},
                       {"reporter_id", "@bob:localhost"},
                       {"reason", "spam"}};
}

QJsonObject usersAnswer(const QList<QJsonObject> &users) {
    QJsonArray list;
    for (const QJsonObject &user : users) {
        list.append(user);
    }
    return QJsonObject{{"users", list}};
}

// An administrator's model against the fake company server.
class AdminConsoleModelTest : public testing::AdminCompanyFixture {
protected:
    void SetUp() override {
        AdminCompanyFixture::SetUp();
        company.addAdminEmployee(adminEmployeeJson(bob, "Bob"));
        QJsonObject nameless = adminEmployeeJson("@carol:localhost", "");
        nameless.remove("display_name");
        nameless.remove("last_seen_ts");
        company.addAdminEmployee(nameless);
        model = std::make_unique<AdminConsoleModel>(api);
    }

    std::unique_ptr<AdminConsoleModel> model;
};

TEST_F(AdminConsoleModelTest, ReloadReadsEveryEmployeeAndUnknownRoleNamesAreDropped) {
    QJsonObject dan = adminEmployeeJson("@dan:localhost", "Dan");
    dan.insert("roles", QJsonArray{"developer", "boss"});
    company.addAdminEmployee(dan);
    await(model->reloadEmployees());
    const QJsonObject body = company.lastRequest(QStringLiteral("admin/users")).json();
    EXPECT_EQ(body.value("include_deactivated"), QJsonValue(true));
    EXPECT_FALSE(body.contains("query"));
    ASSERT_EQ(model->employees().size(), 3);
    EXPECT_EQ(model->employees()[1].displayName, "@carol:localhost");
    EXPECT_FALSE(model->employees()[1].lastSeen.has_value());
    EXPECT_EQ(model->employeeById("@dan:localhost")->roles,
              QSet<EmployeeRole>{EmployeeRole::developer});
    EXPECT_EQ(model->activeEmployeeCount(), 3);
    EXPECT_FALSE(model->employeesLoading());
}

TEST_F(AdminConsoleModelTest, AnEmployeeWithoutLoginIdFailsTheReloadAndKeepsTheOldList) {
    await(model->reloadEmployees());
    ASSERT_EQ(model->employees().size(), 2);
    QJsonObject broken = adminEmployeeJson("@dan:localhost", "Dan");
    broken.remove("login_id");
    company.addAdminEmployee(broken);
    await(model->reloadEmployees());
    EXPECT_EQ(model->employees().size(), 2);
    ASSERT_TRUE(model->hasEmployeesError());
    try {
        std::rethrow_exception(model->employeesError());
    } catch (const CompanyApiError &error) {
        EXPECT_EQ(error.error(), "unavailable");
    }
}

TEST_F(AdminConsoleModelTest, TwoReloadsAnsweredInReverseKeepTheSecondsList) {
    company.enqueue(QStringLiteral("admin/users"), [] {
        ScriptedResponse late =
            ScriptedResponse::json(usersAnswer({adminEmployeeJson("@old:localhost", "Old")}));
        late.delayMs = 400;
        return late;
    }());
    company.enqueue(
        QStringLiteral("admin/users"),
        ScriptedResponse::json(usersAnswer({adminEmployeeJson("@new:localhost", "New")})));
    QCoro::Task<void> first = model->reloadEmployees();
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return company.requestCount(QStringLiteral("admin/users")) == 1; }));
    await(model->reloadEmployees());
    ASSERT_EQ(model->employees().size(), 1);
    EXPECT_EQ(model->employees()[0].userId, "@new:localhost");
    EXPECT_FALSE(model->employeesLoading());
    await(std::move(first));
    ASSERT_EQ(model->employees().size(), 1);
    EXPECT_EQ(model->employees()[0].userId, "@new:localhost");
    EXPECT_FALSE(model->employeesLoading());
}

TEST_F(AdminConsoleModelTest, AReloadDuringARoleChangeKeepsTheShownRoles) {
    await(model->reloadEmployees());
    company.enqueue(QStringLiteral("admin/roles/set"), [] {
        ScriptedResponse late = ScriptedResponse::json(
            QJsonObject{{"roles", QJsonArray{"developer", "login_approver"}}});
        late.delayMs = 400;
        return late;
    }());
    QCoro::Task<void> change = model->toggleRole(bob, EmployeeRole::loginApprover, true);
    EXPECT_TRUE(model->pendingChangeUserIds().contains(bob));
    await(model->reloadEmployees());
    EXPECT_TRUE(model->employeeById(bob)->roles.contains(EmployeeRole::loginApprover));
    await(std::move(change));
    EXPECT_TRUE(model->employeeById(bob)->roles.contains(EmployeeRole::loginApprover));
    EXPECT_FALSE(model->pendingChangeUserIds().contains(bob));
}

TEST_F(AdminConsoleModelTest, RoleChangesShowAtOnceAndAreUndoneOnFailure) {
    await(model->reloadEmployees());
    QCoro::Task<void> first = model->toggleRole(bob, EmployeeRole::loginApprover, true);
    EXPECT_TRUE(model->employeeById(bob)->roles.contains(EmployeeRole::loginApprover));
    // A second change meanwhile is ignored.
    await(model->toggleRole(bob, EmployeeRole::developer, false));
    EXPECT_TRUE(model->employeeById(bob)->roles.contains(EmployeeRole::developer));
    await(std::move(first));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/roles/set")), 1);
    EXPECT_TRUE(model->employeeById(bob)->roles.contains(EmployeeRole::loginApprover));

    company.enqueue(QStringLiteral("admin/roles/set"),
                    ScriptedResponse::json(QJsonObject{{"error", "internal"}}, 500));
    EXPECT_THROW(await(model->toggleRole(bob, EmployeeRole::caseReporter, true)), CompanyApiError);
    EXPECT_FALSE(model->employeeById(bob)->roles.contains(EmployeeRole::caseReporter));

    company.enqueue(QStringLiteral("admin/users/set-admin"),
                    ScriptedResponse::json(QJsonObject{{"error", "protected_user"}}, 403));
    EXPECT_THROW(await(model->setAdmin(bob, true)), CompanyApiError);
    EXPECT_FALSE(model->employeeById(bob)->admin);
    await(model->setAdmin(bob, true));
    EXPECT_TRUE(model->employeeById(bob)->admin);
}

TEST_F(AdminConsoleModelTest, ATeamChangeSwitchesTheOldRoleOffThenTheNewOneOn) {
    await(model->reloadEmployees());
    await(model->changeEmployeeTeam(bob, EmployeeTeam::caseReporter));
    const QList<testing::RecordedRequest> calls =
        company.requests(QStringLiteral("admin/roles/set"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].json().value("role").toString(), "developer");
    EXPECT_FALSE(calls[0].json().value("enabled").toBool());
    EXPECT_EQ(calls[1].json().value("role").toString(), "case_reporter");
    EXPECT_TRUE(calls[1].json().value("enabled").toBool());
    EXPECT_EQ(model->employeeById(bob)->roles, QSet<EmployeeRole>{EmployeeRole::caseReporter});
}

TEST_F(AdminConsoleModelTest, AFailedTeamChangeUndoesTheCallsMadeAndPassesTheFailureOn) {
    await(model->reloadEmployees());
    company.enqueue(QStringLiteral("admin/roles/set"),
                    ScriptedResponse::json(QJsonObject{{"roles", QJsonArray{}}}));
    company.enqueue(QStringLiteral("admin/roles/set"),
                    ScriptedResponse::json(QJsonObject{{"error", "internal"}}, 500));
    EXPECT_THROW(await(model->changeEmployeeTeam(bob, EmployeeTeam::caseReporter)),
                 CompanyApiError);
    const QList<testing::RecordedRequest> calls =
        company.requests(QStringLiteral("admin/roles/set"));
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[2].json().value("role").toString(), "developer");
    EXPECT_TRUE(calls[2].json().value("enabled").toBool());
    EXPECT_EQ(model->employeeById(bob)->roles, QSet<EmployeeRole>{EmployeeRole::developer});
}

TEST_F(AdminConsoleModelTest, ASearchAnswerIsMergedKeepingTheOthers) {
    await(model->reloadEmployees());
    Employee renamed = *model->employeeById(bob);
    renamed.displayName = QStringLiteral("Bobby");
    Employee dan = renamed;
    dan.userId = QStringLiteral("@dan:localhost");
    model->mergeEmployees({renamed, dan});
    ASSERT_EQ(model->employees().size(), 3);
    EXPECT_EQ(model->employees()[0].displayName, "Bobby");
    EXPECT_EQ(model->employees()[1].userId, "@carol:localhost");
    EXPECT_EQ(model->employees()[2].userId, "@dan:localhost");
}

TEST_F(AdminConsoleModelTest, AReportTheServerNoLongerKnowsDisappearsAndTheListReloads) {
    company.addReport(reportJson(1));
    company.addReport(reportJson(2));
    await(model->reloadReports());
    ASSERT_EQ(model->reports().size(), 2);
    EXPECT_TRUE(model->reportsLoaded());
    EXPECT_EQ(api->openReportCount(), 2);

    await(model->handleReport(1));
    EXPECT_EQ(model->reports().size(), 1);
    EXPECT_EQ(api->openReportCount(), 1);

    company.enqueue(QStringLiteral("admin/reports/handle"), [] {
        ScriptedResponse gone = ScriptedResponse::json(QJsonObject{{"error", "not_found"}}, 404);
        gone.delayMs = 200;
        return gone;
    }());
    const int loads = company.requestCount(QStringLiteral("admin/reports"));
    QCoro::Task<void> handling = model->handleReport(2);
    // A tap meanwhile sends nothing.
    await(model->handleReport(2));
    await(std::move(handling));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/reports/handle")), 2);
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/reports")), loads + 1);
    // The server still lists it; handled here, it stays hidden.
    EXPECT_TRUE(model->reports().isEmpty());
    EXPECT_TRUE(model->handlingReportIds().isEmpty());
}

TEST_F(AdminConsoleModelTest, ADisposedModelNotifiesNobody) {
    int notified = 0;
    QObject::connect(model.get(), &AdminConsoleModel::changed, [&] { ++notified; });
    model->dispose();
    await(model->reloadEmployees());
    EXPECT_EQ(model->employees().size(), 2);
    EXPECT_EQ(notified, 0);
}

Employee person(const QString &userId, bool admin = false, bool owner = false,
                bool deactivated = false) {
    Employee employee;
    employee.userId = userId;
    employee.displayName = userId;
    employee.admin = admin;
    employee.owner = owner;
    employee.deactivated = deactivated;
    return employee;
}

CompanyWhoami viewer(const QString &userId, bool owner) {
    CompanyWhoami whoami;
    whoami.userId = userId;
    whoami.isAdmin = true;
    whoami.isOwner = owner;
    return whoami;
}

TEST(AdminConsoleRules, WhoMayChangeAndDeactivateWhom) {
    const QString ownerId = QStringLiteral("@owner:localhost");
    const QString adminId = QStringLiteral("@admin:localhost");
    const QSet<QString> protectedIds{QStringLiteral("@guard:localhost")};
    struct Case {
        const char *target;
        Employee employee;
        bool ownerManages, ownerDeactivates, adminManages, adminDeactivates;
    };
    const QList<Case> cases = {
        {"owner", person(ownerId, true, true), true, false, false, false},
        {"other admin", person("@other:localhost", true), true, true, false, false},
        {"the admin himself", person(adminId, true), true, true, true, false},
        {"protected", person("@guard:localhost"), true, false, true, false},
        {"deactivated", person("@gone:localhost", false, false, true), false, false, false, false},
        {"plain", person("@plain:localhost"), true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(canManageEmployee(viewer(ownerId, true), c.employee), c.ownerManages);
        EXPECT_EQ(canDeactivateEmployee(c.employee, ownerId, protectedIds, true),
                  c.ownerDeactivates);
        EXPECT_EQ(canManageEmployee(viewer(adminId, false), c.employee), c.adminManages);
        EXPECT_EQ(canDeactivateEmployee(c.employee, adminId, protectedIds, false),
                  c.adminDeactivates);
    }
}

TEST(AdminConsoleRules, TeamsAndTheirRoles) {
    EXPECT_EQ(employeeTeamOf({EmployeeRole::developer, EmployeeRole::caseReporter}),
              EmployeeTeam::developer);
    EXPECT_EQ(employeeTeamOf({EmployeeRole::caseReporter}), EmployeeTeam::caseReporter);
    EXPECT_EQ(employeeTeamOf({EmployeeRole::loginApprover}), EmployeeTeam::general);
    EXPECT_EQ(withEmployeeTeam({EmployeeRole::developer, EmployeeRole::loginApprover},
                               EmployeeTeam::caseReporter),
              (QSet<EmployeeRole>{EmployeeRole::caseReporter, EmployeeRole::loginApprover}));
}

} // namespace
} // namespace zv
