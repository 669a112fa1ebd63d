#include "pages/admin/admin_console_model.h"
#include "pages/admin/employee_page_controller.h"
#include "support/admin_company_fixture.h"
#include "support/coro.h"
#include "support/language_scope.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::adminEmployeeJson;
using testing::ScriptedResponse;

const QString bob = QStringLiteral("@bob:localhost");
const QString otherAdmin = QStringLiteral("@other:localhost");

class EmployeePageControllerTest : public testing::AdminCompanyFixture {
protected:
    void SetUp() override {
        AdminCompanyFixture::SetUp();
        QJsonObject plain = adminEmployeeJson(bob, "Bob");
        plain.insert("device_list",
                     QJsonArray{QJsonObject{{"device_id", "OLD"}, {"last_seen_ts", qint64(1000)}},
                                QJsonObject{{"device_id", "NEW"},
                                            {"display_name", "Phone"},
                                            {"last_seen_ts", qint64(5000)}}});
        company.addAdminEmployee(plain);
        QJsonObject admin = adminEmployeeJson(otherAdmin, "Other");
        admin.insert("admin", true);
        company.addAdminEmployee(admin);
        model = std::make_unique<AdminConsoleModel>(api);
        model->setWhoami(aliceAsAdmin());
        testing::await(model->reloadEmployees());
    }

    std::unique_ptr<EmployeePageController> pageFor(const QString &userId) {
        EmployeePageEnvironment environment;
        environment.clock = clock;
        environment.go = [this](const QString &route) { went.append(route); };
        environment.clipboard = [this](const QString &text) { copied = text; };
        environment.protectedIds = [this]() { return protectedIds; };
        environment.afterLogout = [this](QString userId,
                                         std::optional<QStringList> ids) -> QCoro::Task<bool> {
            signedOut.append(userId + QStringLiteral(" ") +
                             (ids ? ids->join(QLatin1Char(',')) : QStringLiteral("all")));
            co_return endsOwnSession;
        };
        return std::make_unique<EmployeePageController>(model.get(), userId,
                                                        std::move(environment));
    }

    void becomeOwner() {
        CompanyWhoami owner = aliceAsAdmin();
        owner.isOwner = true;
        model->setWhoami(owner);
    }

    std::unique_ptr<AdminConsoleModel> model;
    // Whether the sign-out ended this client's own session.
    bool endsOwnSession = false;
    QStringList signedOut;
    QStringList went;
    QString copied;
    QSet<QString> protectedIds;
    const testing::LanguageScope english{Language::english};
};

TEST_F(EmployeePageControllerTest, ANonOwnerAdminSeesNoAdminSwitchAndCannotManageAnotherAdmin) {
    const auto plain = pageFor(bob);
    EXPECT_TRUE(plain->canManage());
    EXPECT_FALSE(plain->showAdminSwitch());
    EXPECT_TRUE(plain->showNewCode());
    const auto admin = pageFor(otherAdmin);
    EXPECT_FALSE(admin->canManage());
    EXPECT_FALSE(admin->showNewCode());
    EXPECT_FALSE(admin->showAdminSwitch());

    CompanyWhoami owner = aliceAsAdmin();
    owner.isOwner = true;
    model->setWhoami(owner);
    EXPECT_TRUE(admin->canManage());
    EXPECT_TRUE(admin->showNewCode());
    EXPECT_TRUE(admin->showAdminSwitch());
}

TEST_F(EmployeePageControllerTest, DevicesComeNewestFirstAndSignOutOneOrAll) {
    const auto page = pageFor(bob);
    testing::await(page->loadDevicesTask());
    ASSERT_EQ(page->devices().size(), 2);
    EXPECT_EQ(page->devices()[0].name, "Phone");
    EXPECT_EQ(page->devices()[1].name, "OLD");

    testing::await(page->logoutTask(QStringLiteral("NEW")));
    QJsonObject body = company.lastRequest(QStringLiteral("admin/users/logout")).json();
    EXPECT_EQ(body.value("user_id").toString(), bob);
    EXPECT_EQ(body.value("device_ids"), QJsonValue(QJsonArray{"NEW"}));
    ASSERT_EQ(page->devices().size(), 1);
    EXPECT_EQ(page->devices()[0].deviceId, "OLD");
    EXPECT_FALSE(page->noDevices());
    testing::await(page->logoutTask(std::nullopt));
    body = company.lastRequest(QStringLiteral("admin/users/logout")).json();
    EXPECT_FALSE(body.contains("device_ids"));
    EXPECT_TRUE(page->devices().isEmpty());
    EXPECT_TRUE(page->noDevices());
    // The employee's count followed: the list was loaded again.
    EXPECT_EQ(model->employeeById(bob)->devices, 0);
    EXPECT_EQ(signedOut, (QStringList{bob + " NEW", bob + " all"}));
}

TEST_F(EmployeePageControllerTest, SigningOutTheOwnSessionGoesHomeWithoutReloading) {
    const auto page = pageFor(bob);
    testing::await(page->loadDevicesTask());
    const int deviceLoads = company.requestCount(QStringLiteral("admin/users/devices"));
    const int listLoads = company.requestCount(QStringLiteral("admin/users"));
    endsOwnSession = true;
    testing::await(page->logoutTask(std::nullopt));
    EXPECT_EQ(signedOut, QStringList{bob + " all"});
    EXPECT_EQ(went, QStringList{"/"});
    // Nothing more is asked with the session that just ended.
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users/devices")), deviceLoads);
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users")), listLoads);
    EXPECT_FALSE(page->busy());
}

TEST_F(EmployeePageControllerTest, ALoadFailureReadsAsTheRateLimitOrCouldNotLoad) {
    const testing::LanguageScope english(Language::english);
    const auto page = pageFor(bob);
    company.enqueue(
        QStringLiteral("admin/users/devices"),
        ScriptedResponse::json(QJsonObject{{"error", "rate_limited"}, {"retry_after", 61}}, 429));
    testing::await(page->loadDevicesTask());
    EXPECT_EQ(page->devicesErrorText(), "Try again in 2 minutes");
    company.enqueue(QStringLiteral("admin/users/devices"),
                    ScriptedResponse::json(QJsonObject{{"error", "internal"}}, 500));
    testing::await(page->loadDevicesTask());
    EXPECT_EQ(page->devicesErrorText(), "Could not load devices");
}

TEST_F(EmployeePageControllerTest, NewCodeShowsTheIdAndCodeOnceWithoutDeleteAndReloadsTheList) {
    const auto page = pageFor(bob);
    QSignalSpy issued(page.get(), &EmployeePageController::codeIssued);
    const int loads = company.requestCount(QStringLiteral("admin/users"));
    testing::await(page->resetCodeTask());
    EXPECT_EQ(company.lastRequest(QStringLiteral("admin/users/reset-code")).json().value("user_id"),
              QJsonValue(bob));
    ASSERT_EQ(issued.size(), 1);
    ASSERT_NE(page->issuedCode(), nullptr);
    EXPECT_EQ(page->issuedCode()->loginId(), "bob");
    EXPECT_EQ(page->issuedCode()->code(), "Q7XK2M9PLR4T");
    EXPECT_EQ(page->issuedCode()->chips(), QStringList{"Developer"});
    EXPECT_FALSE(page->issuedCode()->canDelete());
    page->issuedCode()->copy();
    EXPECT_EQ(copied, "ID: bob\nCode: Q7XK2M9PLR4T");
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users")), loads + 1);
    EXPECT_FALSE(page->busy());

    // Another administrator's code is not the non-owner's to renew: nothing is sent.
    const auto admin = pageFor(otherAdmin);
    testing::await(admin->resetCodeTask());
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users/reset-code")), 1);
}

TEST_F(EmployeePageControllerTest, WhileANewCodeIsComingNoOtherActionIsSentAndAFailureShowsNoCode) {
    const testing::LanguageScope english(Language::english);
    const auto page = pageFor(bob);
    QSignalSpy errors(page.get(), &EmployeePageController::errorReported);
    QSignalSpy issued(page.get(), &EmployeePageController::codeIssued);
    const int loads = company.requestCount(QStringLiteral("admin/users"));
    ScriptedResponse slow = ScriptedResponse::json(QJsonObject{{"error", "internal"}}, 500);
    slow.delayMs = 200;
    company.enqueue(QStringLiteral("admin/users/reset-code"), slow);
    QCoro::Task<void> first = page->resetCodeTask();
    EXPECT_TRUE(page->busy());
    testing::await(page->resetCodeTask());
    testing::await(page->deactivateTask());
    testing::await(std::move(first));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users/reset-code")), 1);
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users/deactivate")), 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(),
              "Cannot connect. Check your connection and try again.");
    EXPECT_TRUE(issued.isEmpty());
    EXPECT_EQ(page->issuedCode(), nullptr);
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users")), loads) << "nothing changed";
    EXPECT_FALSE(page->busy());
}

TEST_F(EmployeePageControllerTest, AOneTimeCodeNeedsAPhoneNumberAndCopiesTheCodeAlone) {
    QJsonObject noPhone = adminEmployeeJson(QStringLiteral("@carol:localhost"), "Carol");
    noPhone.remove("phone");
    company.addAdminEmployee(noPhone);
    testing::await(model->reloadEmployees());
    const auto carol = pageFor(QStringLiteral("@carol:localhost"));
    EXPECT_FALSE(carol->oneTimeCodeEnabled());
    testing::await(carol->createOneTimeCodeTask());
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users/login-code")), 0);

    const auto page = pageFor(bob);
    EXPECT_TRUE(page->oneTimeCodeEnabled());
    QSignalSpy issued(page.get(), &EmployeePageController::oneTimeCodeIssued);
    testing::await(page->createOneTimeCodeTask());
    EXPECT_EQ(company.lastRequest(QStringLiteral("admin/users/login-code")).json().value("user_id"),
              QJsonValue(bob));
    ASSERT_EQ(issued.size(), 1);
    EXPECT_EQ(issued.at(0).at(0).toString(), "731904");
    EXPECT_EQ(issued.at(0).at(1).toString(), "Code for Bob: 731904 · Valid for 24 hours");
    page->copyCode(issued.at(0).at(0).toString());
    EXPECT_EQ(copied, "731904");
}

TEST_F(EmployeePageControllerTest, DeactivateIsOfferedByTheRulesAndClosesTheAccount) {
    QJsonObject self = adminEmployeeJson(alice, "Alice");
    self.insert("admin", true);
    company.addAdminEmployee(self);
    testing::await(model->reloadEmployees());
    EXPECT_TRUE(pageFor(bob)->showDeactivate());
    EXPECT_FALSE(pageFor(otherAdmin)->showDeactivate());
    EXPECT_FALSE(pageFor(alice)->showDeactivate());
    protectedIds = {bob};
    EXPECT_FALSE(pageFor(bob)->showDeactivate());
    protectedIds.clear();
    becomeOwner();
    EXPECT_TRUE(pageFor(otherAdmin)->showDeactivate());

    const auto page = pageFor(bob);
    QSignalSpy messages(page.get(), &EmployeePageController::messageReported);
    testing::await(page->deactivateTask());
    EXPECT_EQ(company.lastRequest(QStringLiteral("admin/users/deactivate")).json().value("user_id"),
              QJsonValue(bob));
    ASSERT_TRUE(model->employeeById(bob));
    EXPECT_TRUE(model->employeeById(bob)->deactivated);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(), "Account deactivated");
    EXPECT_EQ(went, QStringList{"/rooms/settings/admin/employees"});
    EXPECT_FALSE(page->showDevices());
    EXPECT_FALSE(page->showNewCode());
    EXPECT_FALSE(page->showDeactivate());
}

TEST_F(EmployeePageControllerTest, AFailedActionIsReportedAndTheEmployeeStays) {
    const auto page = pageFor(bob);
    QSignalSpy errors(page.get(), &EmployeePageController::errorReported);
    const struct {
        int status;
        const char *error;
        const char *shown;
    } cases[] = {{500, "internal", "Cannot connect. Check your connection and try again."},
                 {403, "forbidden", "Owners and admins only"},
                 {400, "protected_user", "Only the owner can manage this account"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        errors.clear();
        company.enqueue(QStringLiteral("admin/users/deactivate"),
                        ScriptedResponse::json(QJsonObject{{"error", c.error}}, c.status));
        testing::await(page->deactivateTask());
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.at(0).at(0).toString(), QString::fromUtf8(c.shown));
        EXPECT_FALSE(page->busy());
        EXPECT_TRUE(went.isEmpty());
        EXPECT_FALSE(model->employeeById(bob)->deactivated);
    }
}

TEST_F(EmployeePageControllerTest, ChangingTheTeamOfADeveloperToCaseReporter) {
    const auto page = pageFor(bob);
    EXPECT_EQ(page->team(), static_cast<int>(EmployeeTeam::developer));
    testing::await(page->changeTeamTask(static_cast<int>(EmployeeTeam::caseReporter)));
    const QList<testing::RecordedRequest> calls =
        company.requests(QStringLiteral("admin/roles/set"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].json().value("role"), QJsonValue("developer"));
    EXPECT_EQ(calls[0].json().value("enabled"), QJsonValue(false));
    EXPECT_EQ(calls[1].json().value("role"), QJsonValue("case_reporter"));
    EXPECT_EQ(calls[1].json().value("enabled"), QJsonValue(true));
    EXPECT_EQ(page->team(), static_cast<int>(EmployeeTeam::caseReporter));

    // Choosing the team held sends nothing; another admin's roles are not the non-owner's.
    testing::await(page->changeTeamTask(static_cast<int>(EmployeeTeam::caseReporter)));
    testing::await(pageFor(otherAdmin)->changeLoginApproverTask(true));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/roles/set")), 2);
}

TEST_F(EmployeePageControllerTest, OnlyTheOwnerChangesTheAdminFlag) {
    testing::await(pageFor(bob)->changeAdminTask(true));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users/set-admin")), 0);
    becomeOwner();
    const auto page = pageFor(bob);
    testing::await(page->changeAdminTask(true));
    const QJsonObject body = company.lastRequest(QStringLiteral("admin/users/set-admin")).json();
    EXPECT_EQ(body.value("user_id"), QJsonValue(bob));
    EXPECT_EQ(body.value("admin"), QJsonValue(true));
    EXPECT_TRUE(page->isAdmin());
}

} // namespace
} // namespace zv
