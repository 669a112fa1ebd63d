#include "api/format_exception.h"
#include "company/admin/admin_models.h"
#include "company/admin/admin_records.h"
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

// An employee's last-seen time is a whole number of milliseconds within the span a clock can
// name, read as a time in UTC; anything else fails the record, and with it the list.
TEST(EmployeeRecord, TheLastSeenTimeMustBeMillisecondsWithinTheSpanOfDates) {
    struct Case {
        const char *name;
        QJsonValue lastSeen;
        bool read;
        std::optional<qint64> ms;
    };
    const Case cases[] = {
        {"absent", QJsonValue(QJsonValue::Undefined), true, std::nullopt},
        {"null", QJsonValue(QJsonValue::Null), true, std::nullopt},
        {"a time", QJsonValue(qint64(1'700'000'000'000)), true, 1'700'000'000'000},
        {"the last date", QJsonValue(8.64e15), true, 8'640'000'000'000'000},
        {"the first date", QJsonValue(-8.64e15), true, -8'640'000'000'000'000},
        {"past the last date", QJsonValue(8.64e15 + 2), false, std::nullopt},
        {"before the first date", QJsonValue(-8.64e15 - 2), false, std::nullopt},
        {"a fraction", QJsonValue(1.5), false, std::nullopt},
        {"a text", QJsonValue(QStringLiteral("1700000000000")), false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject json = adminEmployeeJson(QStringLiteral("@bob:localhost"), "Bob");
        if (c.lastSeen.isUndefined()) {
            json.remove("last_seen_ts");
        } else {
            json.insert("last_seen_ts", c.lastSeen);
        }
        if (!c.read) {
            EXPECT_THROW(Employee::fromJson(json), FormatException);
            continue;
        }
        const Employee employee = Employee::fromJson(json);
        ASSERT_EQ(employee.lastSeen.has_value(), c.ms.has_value());
        if (c.ms) {
            EXPECT_EQ(employee.lastSeen->toMSecsSinceEpoch(), *c.ms);
            EXPECT_EQ(employee.lastSeen->timeSpec(), Qt::UTC);
        }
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

// Devices sort by their last-seen milliseconds; one never seen counts as seen at 0, so it
// comes before one last seen before 1970.
TEST_F(AdminModelsTest, DevicesSortByTheirLastSeenMillisecondsAndNeverSeenCountsAsZero) {
    QJsonObject bob = adminEmployeeJson("@bob:localhost", "Bob");
    bob.insert(
        "device_list",
        QJsonArray{QJsonObject{{"device_id", "EARLY"}, {"last_seen_ts", qint64(5200)}},
                   QJsonObject{{"device_id", "BEFORE_1970"}, {"last_seen_ts", qint64(-3000)}},
                   QJsonObject{{"device_id", "NEVER"}},
                   QJsonObject{{"device_id", "LATE"}, {"last_seen_ts", qint64(5700)}}});
    company.addAdminEmployee(bob);
    EmployeeDevicesView view(api, QStringLiteral("@bob:localhost"), true);
    await(view.load());
    QStringList order;
    for (const EmployeeDevice &device : view.devices()) {
        order.append(device.deviceId);
    }
    EXPECT_EQ(order, (QStringList{"LATE", "EARLY", "NEVER", "BEFORE_1970"}));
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
