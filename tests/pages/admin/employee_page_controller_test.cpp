#include "pages/admin/admin_console_model.h"
#include "pages/admin/employee_page_controller.h"
#include "support/admin_company_fixture.h"
#include "support/coro.h"
#include "support/language_scope.h"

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
        environment.afterLogout = [this](QString userId,
                                         std::optional<QStringList> ids) -> QCoro::Task<void> {
            signedOut.append(userId + QStringLiteral(" ") +
                             (ids ? ids->join(QLatin1Char(',')) : QStringLiteral("all")));
            co_return;
        };
        return std::make_unique<EmployeePageController>(model.get(), userId,
                                                        std::move(environment));
    }

    std::unique_ptr<AdminConsoleModel> model;
    QStringList signedOut;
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
    testing::await(page->logoutTask(std::nullopt));
    body = company.lastRequest(QStringLiteral("admin/users/logout")).json();
    EXPECT_FALSE(body.contains("device_ids"));
    EXPECT_EQ(signedOut, (QStringList{bob + " NEW", bob + " all"}));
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

} // namespace
} // namespace zv
