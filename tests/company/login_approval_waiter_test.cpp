#include "api/network_http_client.h"
#include "company/http/company_only_http_client.h"
#include "company/signin/login_approval_waiter.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::FakeClock;
using testing::FakeCompanyServer;
using testing::processEventsUntil;
using testing::ScriptedResponse;

const QString phone = QStringLiteral("0812345678");
const QString alice = QStringLiteral("@alice:localhost");
const QString poll = QStringLiteral("approval/poll");

class LoginApprovalWaiterTest : public ::testing::Test {
protected:
    void SetUp() override {
        company.addEmployee(phone, alice);
        company.setApprovalRequired(phone);
        request = await(api->requestLoginCode(phone, std::nullopt, QStringLiteral("Desk")));
        ASSERT_EQ(request.channel, LoginCodeChannel::approval);
        waiter = LoginApprovalWaiter::create(
            api, request,
            [this](SignInGrant grant) -> QCoro::Task<void> {
                grants.append(grant);
                co_return;
            },
            clock);
    }

    void TearDown() override { waiter->dispose(); }

    int polls() const { return company.requestCount(poll); }
    // The server has had `count` polls and the waiter has handled every answer.
    bool polled(int count) const {
        return processEventsUntil([&] { return polls() == count && !waiter->isPolling(); });
    }
    // For steps that prove nothing more happens, after a wait for what did happen: gives a
    // stray poll or grant time to show.
    static void settle() {
        processEventsUntil([] { return false; }, 60);
    }

    FakeCompanyServer company;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<CompanyAuthApi> api = std::make_shared<CompanyAuthApi>(
        company.baseUrl().toString(),
        std::make_shared<CompanyOnlyHttpClient>(std::make_shared<NetworkHttpClient>(),
                                                CompanyHostRule{{}, true, {}}),
        clock);
    LoginCodeRequest request;
    std::shared_ptr<LoginApprovalWaiter> waiter;
    QList<SignInGrant> grants;
};

TEST_F(LoginApprovalWaiterTest, DisposeStopsTheTimersAndDropsEveryListenerOnce) {
    int heard = 0;
    QObject::connect(waiter.get(), &LoginApprovalWaiter::changed, [&] { ++heard; });
    QObject::connect(waiter.get(), &LoginApprovalWaiter::secondsLeftChanged, [&] { ++heard; });
    waiter->setActive(true);
    ASSERT_TRUE(processEventsUntil([&] { return polls() == 1; }));
    waiter->dispose();
    EXPECT_TRUE(waiter->isDisposed());
    ASSERT_TRUE(polled(1)) << "the poll under way did not end";
    const int before = heard;
    // Whatever a disposed waiter still says reaches nobody.
    emit waiter->changed();
    emit waiter->secondsLeftChanged(1);
    EXPECT_EQ(heard, before);
    clock->advance(10s);
    settle();
    EXPECT_EQ(polls(), 1);
    EXPECT_EQ(heard, before);
    waiter->dispose();
    EXPECT_TRUE(waiter->isDisposed());
}

TEST_F(LoginApprovalWaiterTest, PollsEveryThreeSecondsOnlyWhileActive) {
    EXPECT_EQ(waiter->secondsLeft(), 300);
    waiter->setActive(true);
    ASSERT_TRUE(polled(1));
    // One more poll every third second, each answered before the clock moves on.
    for (int second = 1; second <= 9; ++second) {
        clock->advance(1s);
        ASSERT_TRUE(polled(1 + second / 3)) << "after " << second << " s: " << polls();
    }
    EXPECT_EQ(polls(), 4);
    EXPECT_EQ(waiter->secondsLeft(), 291);

    waiter->setActive(false);
    for (int second = 1; second <= 30; ++second) {
        clock->advance(1s);
    }
    ASSERT_FALSE(waiter->isPolling());
    settle();
    EXPECT_EQ(polls(), 4);
    EXPECT_EQ(waiter->secondsLeft(), 291);

    // Back on screen: the countdown is right at once and a poll goes out.
    waiter->setActive(true);
    EXPECT_EQ(waiter->secondsLeft(), 261);
    EXPECT_TRUE(processEventsUntil([&] { return polls() == 5; }));
    EXPECT_TRUE(grants.isEmpty());
}

TEST_F(LoginApprovalWaiterTest, AnApprovalInTheBackgroundSignsInOnceOnResume) {
    waiter->setActive(true);
    ASSERT_TRUE(polled(1));
    company.grantApproval(request.requestId);
    clock->advance(1s);
    clock->advance(1s);
    // The app goes to the background while the poll with the approval is under way.
    clock->advance(1s);
    waiter->setActive(false);
    ASSERT_TRUE(
        processEventsUntil([&] { return waiter->status() == LoginApprovalStatus::approved; }));
    ASSERT_TRUE(polled(2));
    settle();
    EXPECT_TRUE(grants.isEmpty());

    waiter->setActive(true);
    ASSERT_TRUE(processEventsUntil([&] { return grants.size() == 1; }));
    EXPECT_EQ(grants[0].userId, alice);
    waiter->setActive(false);
    waiter->setActive(true);
    ASSERT_FALSE(waiter->isPolling()) << "an approved waiter polled again";
    settle();
    EXPECT_EQ(grants.size(), 1);
    EXPECT_EQ(polls(), 2);
}

TEST_F(LoginApprovalWaiterTest, ATypedCodeAfterADenialSaysSo) {
    company.denyApproval(request.requestId);
    waiter->setActive(true);
    ASSERT_TRUE(
        processEventsUntil([&] { return waiter->status() == LoginApprovalStatus::denied; }));
    EXPECT_THROW(await(waiter->verifyTypedCode(QStringLiteral("123456"), QStringLiteral("Desk"))),
                 SignInDeniedException);
    EXPECT_EQ(company.requestCount(QStringLiteral("verify")), 0);
}

TEST_F(LoginApprovalWaiterTest, ATypedCodeSignsInAndAnExpiredOneEndsTheWait) {
    waiter->setActive(true);
    ASSERT_TRUE(processEventsUntil([&] { return polls() == 1; }));
    await(waiter->verifyTypedCode(company.loginCode(), QStringLiteral("Desk")));
    EXPECT_EQ(waiter->status(), LoginApprovalStatus::approved);
    ASSERT_EQ(grants.size(), 1);
    EXPECT_EQ(company.lastRequest(QStringLiteral("verify")).json().value("request_id"),
              request.requestId);

    auto second = LoginApprovalWaiter::create(
        api, request, [](SignInGrant) -> QCoro::Task<void> { co_return; }, clock);
    company.enqueue(QStringLiteral("verify"),
                    ScriptedResponse::json(QJsonObject{{"error", "expired"}}, 410));
    try {
        await(second->verifyTypedCode(QStringLiteral("000000"), QStringLiteral("Desk")));
        ADD_FAILURE() << "no error";
    } catch (const SignInServiceError &e) {
        EXPECT_EQ(e.kind(), SignInServiceErrorKind::expired);
    }
    EXPECT_EQ(second->status(), LoginApprovalStatus::expired);
    const int verifies = company.requestCount(QStringLiteral("verify"));
    EXPECT_THROW(await(second->verifyTypedCode(QStringLiteral("000000"), QStringLiteral("Desk"))),
                 SignInServiceError);
    EXPECT_EQ(company.requestCount(QStringLiteral("verify")), verifies);
}

TEST_F(LoginApprovalWaiterTest, TheCountdownExpiresTheRequest) {
    company.route(poll, [](const testing::RecordedRequest &) {
        return ScriptedResponse::json(QJsonObject{{"status", "pending"}});
    });
    waiter->setActive(true);
    ASSERT_TRUE(polled(1));
    waiter->setActive(false);
    clock->advance(std::chrono::milliseconds(299'001));
    waiter->setActive(true);
    EXPECT_EQ(waiter->secondsLeft(), 1);
    // Back on screen, a poll went out: its answer comes before the last second runs out.
    ASSERT_TRUE(polled(2));
    waiter->setActive(false);
    clock->advance(std::chrono::milliseconds(999));
    waiter->setActive(true);
    EXPECT_EQ(waiter->secondsLeft(), 0);
    EXPECT_EQ(waiter->status(), LoginApprovalStatus::expired);
}

} // namespace
} // namespace zv
