#include "pages/admin/admin_console_model.h"
#include "pages/admin/employees_page_controller.h"
#include "support/admin_company_fixture.h"
#include "support/coro.h"
#include "support/language_scope.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::ScriptedResponse;

QJsonObject employeeJson(const QString &userId, const QString &name, bool deactivated = false) {
    QJsonObject employee = testing::adminEmployeeJson(userId, name);
    employee.insert("deactivated", deactivated);
    employee.remove("last_seen_ts");
    return employee;
}

class EmployeesPageControllerTest : public testing::AdminCompanyFixture {
protected:
    void SetUp() override {
        AdminCompanyFixture::SetUp();
        company.addAdminEmployee(employeeJson("@somchai:localhost", "Somchai"));
        company.addAdminEmployee(employeeJson("@somsak:localhost", "Somsak", true));
        company.addAdminEmployee(employeeJson("@bob:localhost", "Bob"));
        model = std::make_unique<AdminConsoleModel>(api);
        model->setWhoami(aliceAsAdmin());
        EmployeesPageEnvironment environment;
        environment.go = [this](const QString &location) { visited.append(location); };
        environment.clock = clock;
        page = std::make_unique<EmployeesPageController>(model.get(), std::move(environment));
    }

    int searches() const { return company.requestCount(QStringLiteral("admin/users")); }

    QStringList names() const {
        QStringList names;
        for (const EmployeeRow &row : page->rows()) {
            names.append(row.displayName);
        }
        return names;
    }

    std::unique_ptr<AdminConsoleModel> model;
    std::unique_ptr<EmployeesPageController> page;
    QStringList visited;
};

TEST_F(EmployeesPageControllerTest, AnEmptySearchSendsNoQueryAndLeavesDeactivatedOut) {
    await(page->loadTask());
    const QJsonObject body = company.lastRequest(QStringLiteral("admin/users")).json();
    EXPECT_FALSE(body.contains("query"));
    EXPECT_EQ(body.value("include_deactivated"), QJsonValue(false));
    EXPECT_EQ(names(), (QStringList{"Somchai", "Bob"}));
    EXPECT_EQ(model->employees().size(), 2);
}

TEST_F(EmployeesPageControllerTest, TypingQuicklySendsOneSearchAfterTheLastKeyAndDropsALateAnswer) {
    // An earlier search whose answer comes late.
    company.enqueue(QStringLiteral("admin/users"), [] {
        ScriptedResponse late = ScriptedResponse::json(
            QJsonObject{{"users", QJsonArray{employeeJson("@late:localhost", "Late")}}});
        late.delayMs = 400;
        return late;
    }());
    QCoro::Task<void> early = page->loadTask();
    ASSERT_TRUE(testing::processEventsUntil([&] { return searches() == 1; }));

    for (const char *text : {"s", "so", "som"}) {
        page->setQuery(QString::fromUtf8(text));
        clock->advance(100ms);
    }
    clock->advance(199ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(searches(), 1);
    clock->advance(1ms);
    ASSERT_TRUE(testing::processEventsUntil([&] { return searches() == 2 && !page->loading(); }));
    const QJsonObject body = company.lastRequest(QStringLiteral("admin/users")).json();
    EXPECT_EQ(body.value("query").toString(), "som");
    EXPECT_EQ(body.value("include_deactivated"), QJsonValue(false));
    EXPECT_EQ(names(), QStringList{"Somchai"});

    await(std::move(early));
    EXPECT_EQ(names(), QStringList{"Somchai"});
    EXPECT_FALSE(model->employeeById(QStringLiteral("@late:localhost")));
}

TEST_F(EmployeesPageControllerTest, TheSwitchLoadsAtOnceWithDeactivatedAndRowsOpenEncoded) {
    const testing::LanguageScope english(Language::english);
    page->setQuery(QStringLiteral("som"));
    page->setIncludeDeactivated(true);
    ASSERT_TRUE(testing::processEventsUntil([&] { return searches() == 1 && !page->loading(); }));
    EXPECT_EQ(
        company.lastRequest(QStringLiteral("admin/users")).json().value("include_deactivated"),
        QJsonValue(true));
    ASSERT_EQ(names(), (QStringList{"Somchai", "Somsak"}));
    EXPECT_EQ(page->rows()[1].lastLine, "Deactivated");
    EXPECT_EQ(page->rows()[0].chips, QStringList{"Developer"});
    page->open(QStringLiteral("@a/b?c:localhost"));
    EXPECT_EQ(visited, QStringList{QStringLiteral(
                           "/rooms/settings/admin/employees/%40a%2Fb%3Fc%3Alocalhost")});
}

TEST_F(EmployeesPageControllerTest, AFailedSearchKeepsTheRowsAndShowsTheError) {
    const testing::LanguageScope english(Language::english);
    await(page->loadTask());
    company.enqueue(
        QStringLiteral("admin/users"),
        ScriptedResponse::json(QJsonObject{{"error", "rate_limited"}, {"retry_after", 61}}, 429));
    await(page->loadTask());
    EXPECT_EQ(names(), (QStringList{"Somchai", "Bob"}));
    EXPECT_FALSE(page->errorText().isEmpty());
}

} // namespace
} // namespace zv
