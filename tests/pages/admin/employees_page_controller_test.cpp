#include "api/matrix_api.h"
#include "api/network_http_client.h"
#include "company/api/company_api.h"
#include "pages/admin/admin_console_model.h"
#include "pages/admin/employees_page_controller.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"
#include "support/language_scope.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::ScriptedResponse;

const QString alice = QStringLiteral("@alice:localhost");

QJsonObject employeeJson(const QString &userId, const QString &name, bool deactivated = false) {
    return QJsonObject{{"user_id", userId},
                       {"display_name", name},
                       {"phone", "0812345678"},
                       {"login_id", userId.mid(1, 3)},
                       {"has_phone", true},
                       {"has_id_code", false},
                       {"admin", false},
                       {"owner", false},
                       {"deactivated", deactivated},
                       {"roles", QJsonArray{"developer"}},
                       {"devices", 1}};
}

class EmployeesPageControllerTest : public ::testing::Test {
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
        company.addAdminEmployee(employeeJson("@somchai:localhost", "Somchai"));
        company.addAdminEmployee(employeeJson("@somsak:localhost", "Somsak", true));
        company.addAdminEmployee(employeeJson("@bob:localhost", "Bob"));
        model = std::make_unique<AdminConsoleModel>(api);
        CompanyWhoami whoami;
        whoami.userId = alice;
        whoami.isAdmin = true;
        model->setWhoami(whoami);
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

    std::shared_ptr<HttpClient> http = std::make_shared<NetworkHttpClient>();
    testing::FakeHomeserver homeserver;
    testing::FakeCompanyServer company;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<MatrixApi> matrix;
    std::shared_ptr<CompanyApi> api;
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
