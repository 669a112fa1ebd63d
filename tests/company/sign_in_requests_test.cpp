#include "api/format_exception.h"
#include "api/matrix_api.h"
#include "api/network_http_client.h"
#include "company/admin/admin_entry_refresher.h"
#include "company/admin/sign_in_requests.h"
#include "company/admin/sign_in_requests_model.h"
#include "company/api/company_api.h"
#include "services/format_time_ago.h"
#include "services/l10n.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"

#include <QJsonArray>

#include <gtest/gtest.h>
#include <stdexcept>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::FakeCompanyServer;
using testing::ScriptedResponse;

const QString alice = QStringLiteral("@alice:localhost");

TEST(ParseCompanyTimestampTest, SecondsMillisecondsAndTexts) {
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    EXPECT_EQ(parseCompanyTimestamp(QJsonValue(1'700'000'000.0)), instant);
    EXPECT_EQ(parseCompanyTimestamp(QJsonValue(1'700'000'000'000.0)), instant);
    EXPECT_EQ(parseCompanyTimestamp(QJsonValue(QStringLiteral("2023-11-15T05:13:20+07:00"))),
              instant);
    EXPECT_EQ(parseCompanyTimestamp(QJsonValue(QStringLiteral("2023-11-14T22:13:20.000Z"))),
              instant);
    EXPECT_EQ(parseCompanyTimestamp(QJsonValue(8'640'000'000'000'000.0)).toMSecsSinceEpoch(),
              8'640'000'000'000'000);

    struct Case {
        const char *name;
        QJsonValue value;
        bool range;
    };
    const Case failing[] = {
        {"true", QJsonValue(true), false},
        {"null", QJsonValue(QJsonValue::Null), false},
        {"object", QJsonValue(QJsonObject()), false},
        {"not a date", QJsonValue(QStringLiteral("yesterday")), false},
        {"past the end", QJsonValue(8'640'000'000'000'001.0), true},
        {"before the start", QJsonValue(-8'640'000'000'000'001.0), true},
    };
    for (const Case &c : failing) {
        SCOPED_TRACE(c.name);
        if (c.range) {
            EXPECT_THROW(parseCompanyTimestamp(c.value), std::range_error);
        } else {
            try {
                parseCompanyTimestamp(c.value);
                ADD_FAILURE() << "parsed";
            } catch (const FormatException &e) {
                EXPECT_STREQ(e.what(), "Invalid timestamp");
            }
        }
    }
}

QJsonObject pendingJson(const QString &id) {
    return QJsonObject{{"can_decide", true},
                       {"request_id", id},
                       {"user_id", "@bob:localhost"},
                       {"display_name", "Bob"},
                       {"phone_masked", "081-xxx-0004"},
                       {"device_name", "Laptop"},
                       {"ip", "203.0.113.9"},
                       {"created_at", 1'700'000'000},
                       {"expires_at", 1'700'000'300}};
}

TEST(SignInRequestsOverviewTest, ReadsTheListsLeavingOutElementsWithoutAUserText) {
    QJsonObject numberUser = pendingJson("req-2");
    numberUser.insert("user_id", 42);
    QJsonObject notDecidable = pendingJson("req-3");
    notDecidable.insert("can_decide", "yes");
    const QJsonObject json{
        {"pending", QJsonArray{pendingJson("req-1"), numberUser, notDecidable}},
        {"recent", QJsonArray{QJsonObject{{"request_id", "req-0"},
                                          {"user_id", "@carol:localhost"},
                                          {"display_name", "Carol"},
                                          {"decision", "denied"},
                                          {"decided_by", alice},
                                          {"decided_at", qint64(1'700'000'000'000)}},
                              QJsonObject{{"request_id", "req-9"},
                                          {"user_id", "@dan:localhost"},
                                          {"display_name", "Dan"},
                                          {"decision", "expired"},
                                          {"decided_at", QJsonValue(QJsonValue::Null)}}}}};
    const SignInRequestsOverview overview = SignInRequestsOverview::fromJson(json);
    ASSERT_EQ(overview.pending.size(), 2);
    EXPECT_EQ(overview.pending[0].requestId, "req-1");
    EXPECT_TRUE(overview.pending[0].canDecide);
    EXPECT_FALSE(overview.pending[1].canDecide);
    EXPECT_EQ(overview.pending[0].expiresAt.toMSecsSinceEpoch(), 1'700'000'300'000);
    ASSERT_EQ(overview.recent.size(), 2);
    EXPECT_EQ(overview.recent[0].decision, LoginApprovalStatus::denied);
    EXPECT_EQ(overview.recent[0].decidedBy, alice);
    EXPECT_TRUE(overview.recent[0].decidedAt.has_value());
    EXPECT_FALSE(overview.recent[1].decidedAt.has_value());

    // Seconds left: a partial second counts as a whole one, none at the expiry.
    const QDateTime expiry = overview.pending[0].expiresAt;
    EXPECT_EQ(overview.pending[0].secondsLeft(expiry.addMSecs(-1200)), 2);
    EXPECT_EQ(overview.pending[0].secondsLeft(expiry), 0);

    struct Case {
        const char *name;
        QJsonObject json;
        const char *error;
    };
    QJsonObject pendingDecision = json;
    pendingDecision.insert("recent", QJsonArray{QJsonObject{{"request_id", "r"},
                                                            {"user_id", "@x:localhost"},
                                                            {"display_name", "X"},
                                                            {"decision", "pending"}}});
    QJsonObject noIp = pendingJson("req-4");
    noIp.remove("ip");
    const Case broken[] = {
        {"pending decision", pendingDecision, "Invalid decision"},
        {"missing ip", QJsonObject{{"pending", QJsonArray{noIp}}, {"recent", QJsonArray()}},
         "Invalid sign-in request: ip"},
    };
    for (const Case &c : broken) {
        SCOPED_TRACE(c.name);
        try {
            SignInRequestsOverview::fromJson(c.json);
            ADD_FAILURE() << "parsed";
        } catch (const FormatException &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(FormatTimeAgoTest, DaysHoursOrMinutesInBothLanguages) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    struct Case {
        qint64 ageMs;
        const char *english;
        const char *thai;
    };
    const Case cases[] = {
        {-5000, "0 minutes ago", "0 นาทีที่แล้ว"},
        {59'999, "0 minutes ago", "0 นาทีที่แล้ว"},
        {59 * 60'000 + 59'999, "59 minutes ago", "59 นาทีที่แล้ว"},
        {3'600'000, "1 hours ago", "1 ชั่วโมงที่แล้ว"},
        {25 * 3'600'000LL, "1 days ago", "1 วันที่แล้ว"},
        {400 * 86'400'000LL, "400 days ago", "400 วันที่แล้ว"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.english);
        L10n::instance().setLanguage(Language::english);
        EXPECT_EQ(formatTimeAgo(now.addMSecs(-c.ageMs), now), QString::fromUtf8(c.english));
        L10n::instance().setLanguage(Language::thai);
        EXPECT_EQ(formatTimeAgo(now.addMSecs(-c.ageMs), now), QString::fromUtf8(c.thai));
    }
    L10n::instance().setLanguage(Language::english);
    EXPECT_EQ(formatCountdown(299, false), "4:59");
    EXPECT_EQ(formatCountdown(299, true), "04:59");
    EXPECT_EQ(formatCountdown(2, false), "0:02");
}

// An approver's model against the fake company server.
class SignInRequestsModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        homeserver.addUser(alice, QStringLiteral("pw"));
        matrix = std::make_shared<MatrixApi>(http, homeserver.baseUrl(),
                                             homeserver.createSession(alice).accessToken);
        company.setOpenIdVerifier(
            [this](const QString &token) { return homeserver.openIdUserId(token); });
        company.setCompanyRoles(alice, false, true);
        company.setClock([this] { return clock->now(); });
        std::shared_ptr<MatrixApi> account = matrix;
        api = std::make_shared<CompanyApi>(
            company.baseUrl().toString(), http,
            [account](AbortTrigger abort) {
                return account->requestOpenIdToken(alice, {}, std::move(abort));
            },
            clock);
        model = std::make_unique<SignInRequestsModel>(api);
    }

    QString addRequest() {
        FakeCompanyServer::ApprovalRecord record;
        record.requestId = QStringLiteral("req-%1").arg(++counter);
        record.userId = QStringLiteral("@bob:localhost");
        record.displayName = QStringLiteral("Bob");
        record.phoneMasked = QStringLiteral("081-xxx-0004");
        record.deviceName = QStringLiteral("Laptop");
        record.createdAtMs = clock->now().toMSecsSinceEpoch();
        record.expiresAtMs = record.createdAtMs + 300'000;
        company.addApprovalRequest(record);
        return record.requestId;
    }

    std::shared_ptr<HttpClient> http = std::make_shared<NetworkHttpClient>();
    testing::FakeHomeserver homeserver;
    FakeCompanyServer company;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<MatrixApi> matrix;
    std::shared_ptr<CompanyApi> api;
    std::unique_ptr<SignInRequestsModel> model;
    int counter = 0;
};

QCoro::Task<void> refreshTwice(SignInRequestsModel &model) {
    QCoro::Task<void> first = model.refresh();
    QCoro::Task<void> second = model.refresh();
    co_await std::move(first);
    co_await std::move(second);
}

TEST_F(SignInRequestsModelTest, LoadsSharesALoadAndCountsThePending) {
    addRequest();
    addRequest();
    int changes = 0;
    QObject::connect(api.get(), &CompanyApi::changed, [&] { ++changes; });
    await(refreshTwice(*model));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/approvals")), 1);
    ASSERT_TRUE(model->overview());
    EXPECT_EQ(model->overview()->pending.size(), 2);
    EXPECT_EQ(api->pendingSignInCount(), 2);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(model->loading());

    // A broken answer keeps the list and holds the error.
    company.enqueue(QStringLiteral("admin/approvals"),
                    ScriptedResponse::json(
                        QJsonObject{{"pending", QJsonArray()},
                                    {"recent", QJsonArray{QJsonObject{{"request_id", "r"},
                                                                      {"user_id", "@x:localhost"},
                                                                      {"display_name", "X"},
                                                                      {"decision", "pending"}}}}}));
    await(model->refresh());
    ASSERT_TRUE(model->lastError());
    try {
        std::rethrow_exception(model->lastError());
    } catch (const FormatException &e) {
        EXPECT_STREQ(e.what(), "Invalid decision");
    }
    EXPECT_EQ(model->overview()->pending.size(), 2);
}

QCoro::Task<void> decideTwice(SignInRequestsModel &model, QString id) {
    QCoro::Task<void> first = model.decide(id, ApprovalDecision::approve);
    QCoro::Task<void> second = model.decide(id, ApprovalDecision::approve);
    co_await std::move(first);
    co_await std::move(second);
}

TEST_F(SignInRequestsModelTest, DecidingOnceAndReloading) {
    const QString id = addRequest();
    await(model->refresh());
    await(decideTwice(*model, id));
    EXPECT_EQ(company.requestCount(QStringLiteral("approval/decide")), 1);
    EXPECT_EQ(company.approvalRequest(id)->status, "approved");
    EXPECT_FALSE(model->isBusy(id));
    EXPECT_TRUE(model->overview()->pending.isEmpty());
    ASSERT_EQ(model->overview()->recent.size(), 1);
    EXPECT_EQ(model->overview()->recent[0].decidedBy, alice);

    // Decided elsewhere: a silent reload. Rate limited: the failure is the caller's.
    const QString other = addRequest();
    await(model->refresh());
    company.enqueue(QStringLiteral("approval/decide"),
                    ScriptedResponse::json(QJsonObject{{"error", "already_decided"}}, 409));
    const int loads = company.requestCount(QStringLiteral("admin/approvals"));
    await(model->decide(other, ApprovalDecision::deny));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/approvals")), loads + 1);
    company.enqueue(QStringLiteral("approval/decide"),
                    ScriptedResponse::json(QJsonObject{{"error", "rate_limited"}}, 429));
    EXPECT_THROW(await(model->decide(other, ApprovalDecision::deny)), SignInServiceError);
    EXPECT_FALSE(model->isBusy(other));
}

TEST_F(SignInRequestsModelTest, TheAdminEntryKeepsRolesAndCountsCurrent) {
    addRequest();
    AdminEntryRefresher entry(api, clock);
    entry.onLifecycleChanged(Qt::ApplicationActive);
    // Elsewhere than the settings page nothing is asked.
    entry.setRoutePath(QStringLiteral("/rooms"));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/whoami")), 0);

    entry.setRoutePath(QStringLiteral("/rooms/settings"));
    ASSERT_TRUE(testing::processEventsUntil([&] { return entry.whoami() && !entry.busy(); }));
    EXPECT_TRUE(entry.whoami()->isApprover);
    EXPECT_EQ(api->pendingSignInCount(), 1);
    EXPECT_EQ(api->openReportCount(), 0);

    // A network failure keeps the roles shown; a refusal (403) means none.
    struct Case {
        const char *name;
        ScriptedResponse answer;
        bool rolesShown;
    };
    const Case cases[] = {
        {"cut",
         [] {
             ScriptedResponse cut;
             cut.dropConnection = true;
             return cut;
         }(),
         true},
        {"forbidden", ScriptedResponse::json(QJsonObject{{"error", "forbidden"}}, 403), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock->advance(AdminEntryRefresher::interval);
        company.enqueue(QStringLiteral("admin/whoami"), c.answer);
        const int asked = company.requestCount(QStringLiteral("admin/whoami"));
        clock->advance(1ms);
        ASSERT_TRUE(testing::processEventsUntil([&] {
            return company.requestCount(QStringLiteral("admin/whoami")) > asked && !entry.busy();
        }));
        EXPECT_EQ(entry.whoami().has_value(), c.rolesShown);
    }
}

TEST_F(SignInRequestsModelTest, TheAdminEntryRefreshesOnlyWhileTheSettingsPageIsInFront) {
    AdminEntryRefresher entry(api, clock);
    entry.onLifecycleChanged(Qt::ApplicationActive);
    const auto asked = [&] { return company.requestCount(QStringLiteral("admin/whoami")); };
    const auto settledAt = [&](int count) {
        return testing::processEventsUntil([&] { return asked() == count && !entry.busy(); });
    };
    entry.setRoutePath(QStringLiteral("/rooms/settings"));
    ASSERT_TRUE(settledAt(1));
    EXPECT_TRUE(entry.timerArmed());
    clock->advance(AdminEntryRefresher::interval);
    ASSERT_TRUE(settledAt(2));

    struct Case {
        const char *name;
        std::function<void()> leave;
        std::function<void()> back;
    };
    const Case cases[] = {
        {"an administration page",
         [&] { entry.setRoutePath(QStringLiteral("/rooms/settings/admin/employees")); },
         [&] { entry.setRoutePath(QStringLiteral("/rooms/settings")); }},
        {"another page", [&] { entry.setRoutePath(QStringLiteral("/rooms")); },
         [&] { entry.setRoutePath(QStringLiteral("/rooms/settings")); }},
        {"the background", [&] { entry.onLifecycleChanged(Qt::ApplicationHidden); },
         [&] { entry.onLifecycleChanged(Qt::ApplicationActive); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = asked();
        c.leave();
        EXPECT_FALSE(entry.timerArmed());
        clock->advance(AdminEntryRefresher::interval * 3);
        QCoreApplication::processEvents();
        EXPECT_EQ(asked(), before);
        // One refresh on return, then the timer again.
        c.back();
        ASSERT_TRUE(settledAt(before + 1));
        EXPECT_TRUE(entry.timerArmed());
    }
}

// The app coming back to the front while the settings page is not shown arms no timer and
// asks nothing.
TEST_F(SignInRequestsModelTest, TheAppInFrontElsewhereThanTheSettingsPageAsksNothing) {
    AdminEntryRefresher entry(api, clock);
    entry.setRoutePath(QStringLiteral("/rooms"));
    entry.onLifecycleChanged(Qt::ApplicationHidden);
    entry.onLifecycleChanged(Qt::ApplicationActive);
    EXPECT_FALSE(entry.timerArmed());
    clock->advance(AdminEntryRefresher::interval * 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/whoami")), 0);
    EXPECT_FALSE(entry.busy());
}

TEST_F(SignInRequestsModelTest, TheAdminEntryOfAnotherAccountHidesUntilItsAnswer) {
    company.setCompanyRoles(alice, true, true);
    addRequest();
    addRequest();
    for (qint64 id = 1; id <= 3; ++id) {
        company.addReport(QJsonObject{{"report_id", id},
                                      {"received_ts", 1'700'000'000},
                                      {"room_id", "!room:localhost"},
                                      {"event_id", QStringLiteral("$e%1").arg(id)},
                                      {"reporter_id", "@bob:localhost"}});
    }
    AdminEntryRefresher entry(api, clock);
    entry.onLifecycleChanged(Qt::ApplicationActive);
    entry.setRoutePath(QStringLiteral("/rooms/settings"));
    ASSERT_TRUE(testing::processEventsUntil([&] { return entry.whoami() && !entry.busy(); }));
    EXPECT_TRUE(entry.entryShown());
    EXPECT_EQ(entry.badgeCount(), 5);

    std::shared_ptr<MatrixApi> account = matrix;
    auto other = std::make_shared<CompanyApi>(
        company.baseUrl().toString(), http,
        [account](AbortTrigger abort) {
            return account->requestOpenIdToken(alice, {}, std::move(abort));
        },
        clock);
    company.enqueue(QStringLiteral("admin/whoami"), [] {
        ScriptedResponse late = ScriptedResponse::json(QJsonObject{{"user_id", "@alice:localhost"},
                                                                   {"is_admin", false},
                                                                   {"is_approver", false},
                                                                   {"is_owner", false}});
        late.delayMs = 200;
        return late;
    }());
    entry.setApi(other);
    EXPECT_FALSE(entry.entryShown());
    ASSERT_TRUE(testing::processEventsUntil([&] { return !entry.busy(); }));
    // Neither an administrator nor an approver: no entry.
    EXPECT_FALSE(entry.entryShown());

    // A refusal hides it too.
    entry.setApi(api);
    ASSERT_TRUE(testing::processEventsUntil([&] { return entry.entryShown() && !entry.busy(); }));
    company.enqueue(QStringLiteral("admin/whoami"),
                    ScriptedResponse::json(QJsonObject{{"error", "unauthorized"}}, 401));
    clock->advance(AdminEntryRefresher::interval);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !entry.entryShown(); }));
}

} // namespace
} // namespace zv
