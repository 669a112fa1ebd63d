#include "company/admin/admin_models.h"
#include "support/admin_company_fixture.h"
#include "support/coro.h"
#include "support/signed_in_client_fixture.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeCompanyServer;
using testing::ScriptedResponse;

using testing::adminEmployeeJson;

// An administrator's calls against the fake company server.
class AdminModelsTest : public testing::AdminCompanyFixture {
protected:
    void SetUp() override {
        AdminCompanyFixture::SetUp();
        company.addAdminEmployee(adminEmployeeJson("@bob:localhost", "Bob"));
        QJsonObject nameless = adminEmployeeJson("@carol:localhost", "");
        nameless.remove("display_name");
        nameless.remove("last_seen_ts");
        company.addAdminEmployee(nameless);
    }
};

TEST_F(AdminModelsTest, AnEmployeeWithoutLoginIdFailsTheListAsUnavailable) {
    QJsonObject broken = adminEmployeeJson("@dan:localhost", "Dan");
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
    QJsonObject bob = adminEmployeeJson("@bob:localhost", "Bob");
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
