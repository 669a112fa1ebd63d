#include "api/network_http_client.h"
#include "company/http/company_only_http_client.h"
#include "pages/admin/admin_console_gate.h"
#include "support/client_test_fixture.h"
#include "support/fake_company_server.h"

#include <QHash>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");

// Two accounts, each with its company API against the fake company server; the test
// decides which company API an account has.
class AdminConsoleGateTest : public testing::ClientTestFixture {
protected:
    void SetUp() override {
        ClientTestFixture::SetUp();
        company.setOpenIdVerifier([](const QString &token) -> std::optional<QString> {
            if (token == QStringLiteral("token-alice")) {
                return alice;
            }
            if (token == QStringLiteral("token-bob")) {
                return bob;
            }
            return std::nullopt;
        });
        company.setCompanyRoles(alice, true, false);
        company.setCompanyRoles(bob, false, true);
        first = std::shared_ptr<Client>(std::move(client));
        second = std::make_shared<Client>(
            QStringLiteral("bob"), await(openClientDatabase(QStringLiteral("bob"), environment)),
            clientOptions());
        apis.insert(first.get(), companyApiFor(QStringLiteral("token-alice")));
        apis.insert(second.get(), companyApiFor(QStringLiteral("token-bob")));
        gate = std::make_unique<AdminConsoleGate>([this](Client &c) { return apis.value(&c); });
        gate->init();
    }

    void TearDown() override {
        gate.reset();
        await(first->dispose());
        await(second->dispose());
    }

    std::shared_ptr<CompanyApi> companyApiFor(const QString &token) {
        return std::make_shared<CompanyApi>(
            company.baseUrl().toString(), http,
            [token](AbortTrigger) -> QCoro::Task<OpenIdCredentials> {
                co_return OpenIdCredentials{token, 3600, QStringLiteral("localhost"),
                                            QStringLiteral("Bearer")};
            },
            clock);
    }

    int whoamiCalls() const { return company.requestCount(QStringLiteral("admin/whoami")); }

    bool settled() const { return gate->access() != AdminConsoleGate::Access::checking; }

    testing::FakeCompanyServer company;
    std::shared_ptr<HttpClient> http = std::make_shared<CompanyOnlyHttpClient>(
        std::make_shared<NetworkHttpClient>(), CompanyHostRule{{}, true, {}});
    std::shared_ptr<Client> first;
    std::shared_ptr<Client> second;
    QHash<const Client *, std::shared_ptr<CompanyApi>> apis;
    std::unique_ptr<AdminConsoleGate> gate;
};

TEST_F(AdminConsoleGateTest, AnotherActiveClientDisposesTheOldModelAndAsksWhoamiOnce) {
    gate->dependenciesChanged(first);
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    EXPECT_EQ(whoamiCalls(), 1);
    EXPECT_EQ(gate->access(), AdminConsoleGate::Access::granted);
    QPointer<AdminConsoleModel> old = gate->model();
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->isAdmin());

    gate->dependenciesChanged(second);
    EXPECT_FALSE(old) << "the old model is still held";
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    EXPECT_EQ(whoamiCalls(), 2);
    EXPECT_EQ(gate->model()->companyApi(), apis.value(second.get()));
    EXPECT_EQ(gate->model()->whoami()->userId, bob);
    EXPECT_EQ(gate->access(), AdminConsoleGate::Access::granted);
}

TEST_F(AdminConsoleGateTest, AClientWithTheSameCompanyApiChangesNothing) {
    gate->dependenciesChanged(first);
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    AdminConsoleModel *model = gate->model();
    int modelChanges = 0;
    QObject::connect(gate.get(), &AdminConsoleGate::modelChanged, [&] { ++modelChanges; });

    apis.insert(second.get(), apis.value(first.get()));
    gate->dependenciesChanged(second);
    gate->dependenciesChanged(second);
    gate->dependenciesChanged(first);
    EXPECT_EQ(gate->model(), model);
    EXPECT_FALSE(model->disposed());
    EXPECT_EQ(modelChanges, 0);
    EXPECT_EQ(whoamiCalls(), 1);
}

TEST_F(AdminConsoleGateTest, AnAnswerForAReplacedModelOrAClosedGateIsDropped) {
    gate->dependenciesChanged(first);
    gate->dependenciesChanged(second);
    ASSERT_TRUE(processEventsUntil([&] { return whoamiCalls() == 2 && settled(); }));
    EXPECT_EQ(gate->model()->whoami()->userId, bob);

    // Closed while the answer is on its way: the model learns nothing and wakes nobody.
    apis.insert(first.get(), companyApiFor(QStringLiteral("token-alice")));
    gate->dependenciesChanged(first);
    QPointer<AdminConsoleModel> model = gate->model();
    int changes = 0;
    QObject::connect(model, &AdminConsoleModel::changed, [&] { ++changes; });
    gate->dispose();
    EXPECT_TRUE(model->disposed());
    // The gate's own wait for the answer is woken before this one.
    await(model->companyApi()->whoami());
    EXPECT_EQ(whoamiCalls(), 3);
    EXPECT_FALSE(model->whoamiKnown());
    EXPECT_EQ(changes, 0);
}

TEST_F(AdminConsoleGateTest, ALateAnswerForTheDroppedModelNeverReachesTheNewOne) {
    // Alice's answer comes after Bob's, when Bob's model may stand where hers was.
    company.enqueue(QStringLiteral("admin/whoami"), [] {
        testing::ScriptedResponse late =
            testing::ScriptedResponse::json(QJsonObject{{"user_id", "@alice:localhost"},
                                                        {"is_admin", true},
                                                        {"is_approver", false},
                                                        {"is_owner", false},
                                                        {"open_reports", 0}});
        late.delayMs = 300;
        return late;
    }());
    gate->dependenciesChanged(first);
    ASSERT_TRUE(processEventsUntil([&] { return whoamiCalls() == 1; }));
    gate->dependenciesChanged(second);
    ASSERT_TRUE(processEventsUntil([&] { return whoamiCalls() == 2 && settled(); }));
    // The gate's own wait for Alice's answer is woken before this one.
    await(apis.value(first.get())->whoami());
    QCoreApplication::processEvents();
    EXPECT_EQ(gate->model()->whoami()->userId, bob);
    EXPECT_FALSE(gate->model()->isAdmin());
}

TEST_F(AdminConsoleGateTest, AViewerWithoutAnAdministrationRoleIsDenied) {
    company.setCompanyRoles(alice, false, false);
    gate->dependenciesChanged(first);
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    EXPECT_EQ(gate->access(), AdminConsoleGate::Access::denied);
    EXPECT_TRUE(gate->model()->whoamiKnown());
}

TEST_F(AdminConsoleGateTest, AFailedCheckOffersTryAgainWhichAsksTheServerAgain) {
    company.enqueue(QStringLiteral("admin/whoami"),
                    testing::ScriptedResponse::json(QJsonObject{{"error", "internal"}}, 500));
    gate->dependenciesChanged(first);
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    EXPECT_EQ(gate->access(), AdminConsoleGate::Access::failed);
    EXPECT_TRUE(gate->failed());
    EXPECT_FALSE(gate->model()->whoamiKnown());

    gate->retry();
    EXPECT_TRUE(gate->checking());
    ASSERT_TRUE(processEventsUntil([&] { return settled(); }));
    EXPECT_EQ(whoamiCalls(), 2);
    EXPECT_EQ(gate->access(), AdminConsoleGate::Access::granted);

    // Asked again, the check does not take the answer just cached.
    gate->retry();
    ASSERT_TRUE(processEventsUntil([&] { return settled() && whoamiCalls() == 3; }));
    EXPECT_EQ(gate->access(), AdminConsoleGate::Access::granted);
}

} // namespace
} // namespace zv
