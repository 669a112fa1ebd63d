#include "api/matrix_api.h"
#include "api/network_http_client.h"
#include "company/api/company_api.h"
#include "pages/admin/admin_console_model.h"
#include "pages/admin/sign_in_requests_page_controller.h"
#include "services/l10n.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::FakeCompanyServer;
using testing::processEventsUntil;

const QString alice = QStringLiteral("@alice:localhost");

// The approvers' page against the fake company server, on a clock the test moves.
class SignInRequestsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::instance().setLanguage(Language::english);
        homeserver.addUser(alice, QStringLiteral("pw"));
        matrix = std::make_shared<MatrixApi>(http, homeserver.baseUrl(),
                                             homeserver.createSession(alice).accessToken);
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.setCompanyRoles(alice, false, true);
        company.setClock([this] { return clock->now(); });
        std::shared_ptr<MatrixApi> account = matrix;
        SignInRequestsPageEnvironment environment;
        environment.api = std::make_shared<CompanyApi>(
            company.baseUrl().toString(), http,
            [account](AbortTrigger abort) {
                return account->requestOpenIdToken(alice, {}, std::move(abort));
            },
            clock);
        environment.clock = clock;
        console = std::make_unique<AdminConsoleModel>(environment.api);
        environment.console = console.get();
        sharedEnvironment = environment;
        page = std::make_unique<SignInRequestsPageController>(std::move(environment));
        page->onLifecycleChanged(Qt::ApplicationActive);
    }

    void addRequest(qint64 expiresInMs) {
        FakeCompanyServer::ApprovalRecord record;
        record.requestId = QStringLiteral("req-%1").arg(++counter);
        record.userId = QStringLiteral("@bob:localhost");
        record.displayName = QStringLiteral("Bob");
        record.phoneMasked = QStringLiteral("081-xxx-0004");
        record.deviceName = QStringLiteral("Laptop");
        record.createdAtMs = clock->now().toMSecsSinceEpoch() - 3 * 60'000;
        record.expiresAtMs = clock->now().toMSecsSinceEpoch() + expiresInMs;
        company.addApprovalRequest(record);
    }

    int loads() const { return company.requestCount(QStringLiteral("admin/approvals")); }

    std::shared_ptr<HttpClient> http = std::make_shared<NetworkHttpClient>();
    testing::FakeHomeserver homeserver;
    FakeCompanyServer company;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<MatrixApi> matrix;
    std::unique_ptr<AdminConsoleModel> console;
    std::unique_ptr<SignInRequestsPageController> page;
    // What another page of the same visit is made with.
    SignInRequestsPageEnvironment sharedEnvironment;
    int counter = 0;
};

TEST_F(SignInRequestsPageTest, ReloadsAndTicksOnlyWhileShownAndInFront) {
    addRequest(299'000);
    EXPECT_FALSE(page->reloading());
    page->setShown(true);
    ASSERT_TRUE(processEventsUntil([&] { return !page->pending().isEmpty(); }));
    EXPECT_EQ(loads(), 1);
    EXPECT_TRUE(page->reloading());
    EXPECT_TRUE(page->ticking());
    const SignInRequestRow row = page->pending().first();
    EXPECT_EQ(row.countdown, "4:59");
    EXPECT_EQ(row.timeAgo, "3 minutes ago");
    EXPECT_TRUE(row.canAct);

    clock->advance(1s);
    EXPECT_EQ(page->pending().first().countdown, "4:58");
    clock->advance(9s);
    ASSERT_TRUE(processEventsUntil([&] { return loads() == 2 && !page->loading(); }));

    // In the background: no reload, no countdown; back in front it reloads at once.
    page->onLifecycleChanged(Qt::ApplicationHidden);
    EXPECT_FALSE(page->reloading());
    EXPECT_FALSE(page->ticking());
    clock->advance(30s);
    EXPECT_EQ(loads(), 2);
    EXPECT_EQ(page->pending().first().countdown, "4:49");
    page->onLifecycleChanged(Qt::ApplicationActive);
    ASSERT_TRUE(processEventsUntil([&] { return loads() == 3 && !page->loading(); }));
    EXPECT_EQ(page->pending().first().countdown, "4:19");

    // Not shown: nothing runs.
    page->setShown(false);
    EXPECT_FALSE(page->reloading());
    EXPECT_FALSE(page->ticking());
    clock->advance(20s);
    EXPECT_EQ(loads(), 3);
}

TEST_F(SignInRequestsPageTest, AnExpiredRequestStopsTheCountdownAndItsButtons) {
    addRequest(1200);
    page->setShown(true);
    ASSERT_TRUE(processEventsUntil([&] { return !page->pending().isEmpty(); }));
    EXPECT_EQ(page->pending().first().countdown, "0:02");
    clock->advance(1s);
    clock->advance(1s);
    EXPECT_EQ(page->pending().first().countdown, "Request expired");
    EXPECT_FALSE(page->pending().first().canAct);
    EXPECT_FALSE(page->ticking());
    EXPECT_TRUE(page->reloading());
}

TEST_F(SignInRequestsPageTest, ApprovingShowsTheDecisionAfterTheReload) {
    addRequest(299'000);
    page->setShown(true);
    ASSERT_TRUE(processEventsUntil([&] { return !page->pending().isEmpty(); }));
    page->approve(QStringLiteral("req-1"));
    page->approve(QStringLiteral("req-1"));
    ASSERT_TRUE(processEventsUntil([&] { return !page->recent().isEmpty(); }));
    EXPECT_EQ(company.requestCount(QStringLiteral("approval/decide")), 1);
    EXPECT_TRUE(page->pending().isEmpty());
    EXPECT_TRUE(page->empty());
    EXPECT_EQ(page->recent().first().subtitle, "Approved by " + alice);
}

TEST_F(SignInRequestsPageTest, TheCountdownReadsMinutesAndSecondsUntilTheRequestExpires) {
    struct Case {
        const char *name;
        qint64 leftMs;
        const char *countdown;
        bool canAct;
    };
    const Case cases[] = {
        {"two minutes and five seconds", 125'000, "2:05", true},
        {"a part of a second counts whole", 2, "0:01", true},
    };
    for (const Case &c : cases) {
        addRequest(c.leftMs);
    }
    page->setShown(true);
    ASSERT_TRUE(processEventsUntil([&] { return page->pending().size() == 2; }));
    // The requests are req-1, req-2 in the order of the table, whatever order they show in.
    for (qsizetype i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString requestId = QStringLiteral("req-%1").arg(i + 1);
        const QList<SignInRequestRow> rows = page->pending();
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const SignInRequestRow &r) {
            return r.requestId == requestId;
        });
        ASSERT_NE(row, rows.cend());
        EXPECT_EQ(row->countdown, QString::fromUtf8(cases[i].countdown));
        EXPECT_EQ(row->canAct, cases[i].canAct);
    }
}

TEST_F(SignInRequestsPageTest, ACardIsBusyWhileTheAreaDecidesItsRequestOnly) {
    addRequest(299'000);
    addRequest(299'000);
    page->setShown(true);
    ASSERT_TRUE(processEventsUntil([&] { return page->pending().size() == 2; }));
    const auto canAct = [&](const QString &requestId) {
        for (const SignInRequestRow &row : page->pending()) {
            if (row.requestId == requestId) {
                return row.canAct;
            }
        }
        return false;
    };

    // A decision the area runs (from another of its pages) turns off that card alone, and
    // a tap on it meanwhile sends nothing.
    console->setDeciding(QStringLiteral("req-1"), true);
    EXPECT_FALSE(canAct(QStringLiteral("req-1")));
    EXPECT_TRUE(canAct(QStringLiteral("req-2")));
    page->approve(QStringLiteral("req-1"));
    console->setDeciding(QStringLiteral("req-1"), false);
    EXPECT_TRUE(canAct(QStringLiteral("req-1")));

    // The page's own decision is the area's while it runs.
    page->deny(QStringLiteral("req-2"));
    EXPECT_TRUE(console->decidingRequestIds().contains(QStringLiteral("req-2")));
    EXPECT_FALSE(canAct(QStringLiteral("req-2")));
    EXPECT_TRUE(canAct(QStringLiteral("req-1")));
    ASSERT_TRUE(processEventsUntil([&] { return page->pending().size() == 1; }));
    ASSERT_TRUE(processEventsUntil([&] { return console->decidingRequestIds().isEmpty(); }));
    EXPECT_EQ(company.requestCount(QStringLiteral("approval/decide")), 1);
    EXPECT_EQ(page->pending().first().requestId, QStringLiteral("req-1"));
    EXPECT_TRUE(page->pending().first().canAct);
}

TEST_F(SignInRequestsPageTest, ADecisionLeftRunningByTheLastPageKeepsTheCardBusyOnTheNextOne) {
    addRequest(299'000);
    page->setShown(true);
    ASSERT_TRUE(processEventsUntil([&] { return page->pending().size() == 1; }));
    SignInRequestsPageController next(sharedEnvironment);
    next.onLifecycleChanged(Qt::ApplicationActive);
    next.setShown(true);
    ASSERT_TRUE(processEventsUntil([&] { return next.pending().size() == 1; }));
    ASSERT_TRUE(next.pending().first().canAct);

    // The first page's Deny still runs when the user comes back to the requests.
    page->deny(QStringLiteral("req-1"));
    EXPECT_FALSE(next.pending().first().canAct);
    next.approve(QStringLiteral("req-1"));
    ASSERT_TRUE(processEventsUntil([&] { return console->decidingRequestIds().isEmpty(); }));
    next.refresh();
    ASSERT_TRUE(processEventsUntil([&] { return next.pending().isEmpty(); }));
    EXPECT_EQ(company.requestCount(QStringLiteral("approval/decide")), 1);
}

} // namespace
} // namespace zv
