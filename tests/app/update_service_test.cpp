/*
 * Drives an update service through its check and snooze calls and judges it by the decision
 * returned, the number of feed requests the fake server counted and the values left in the
 * settings store. A test first sets up a cached feed, a served feed or a snooze, then runs a
 * check. The installed build is 120, so a feed offering 130 is optional while its minimum is 100
 * and required once its minimum is 125. Time comes from a shared fake clock, so the stored times
 * can be compared exactly.
 */
#include "api/network_http_client.h"
#include "app/update_service.h"
#include "company/http/company_only_http_client.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::FakeClock;
using testing::FakeCompanyServer;
using testing::ScriptedResponse;

constexpr qint64 hourMs = 60 * 60 * 1000;

// The update service of an installation of build 120 against the fake company server's
// feed, on a clock the test moves.
class UpdateServiceTest : public ::testing::Test {
protected:
    UpdateServiceTest() {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        UpdateService::Environment environment;
        environment.feedUrl = company.updateFeedUrl();
        environment.platform = UpdatePlatform::windows;
        environment.store = store.get();
        environment.http = std::make_shared<CompanyOnlyHttpClient>(
            std::make_shared<NetworkHttpClient>(), CompanyHostRule{{}, true, {}});
        environment.clock = clock;
        environment.package = {QStringLiteral("1.4"), QStringLiteral("120")};
        service = std::make_unique<UpdateService>(std::move(environment));
        company.publishUpdateFile(QStringLiteral("ZaviVari-Setup.exe"), QByteArray(64, 'x'));
    }

    QJsonObject feed(qint64 build, qint64 minBuild, bool windows = true) const {
        QJsonObject document{{QStringLiteral("version"), QStringLiteral("1.5")},
                             {QStringLiteral("build"), double(build)},
                             {QStringLiteral("min_build"), double(minBuild)},
                             {QStringLiteral("notes"), QJsonObject{}}};
        if (windows) {
            document.insert(QStringLiteral("windows"),
                            company.updateDownloadEntry(QStringLiteral("ZaviVari-Setup.exe")));
        }
        return document;
    }
    // Writes the two store keys directly, without going through the service, so a test can start
    // from a feed of a chosen age. The age counts back from the fake clock: 5 * hourMs puts the
    // last check 18,000,000 ms before now.
    void cacheFeed(const QJsonObject &document, qint64 checkedAgoMs) {
        await(store->setString(update_keys::cachedFeed,
                               QString::fromUtf8(QJsonDocument(document).toJson())));
        await(store->setInt(update_keys::lastCheck, clock->nowMs() - checkedAgoMs));
    }
    int feedRequests() const {
        return company.server().requestCount(
            QString::fromLatin1(FakeCompanyServer::updateFeedPath));
    }
    // An empty result means the check had nothing to report, which differs from
    // UpdateDecision::none, a real answer. The tests rely on keeping the two apart.
    std::optional<UpdateDecision> decisionOf(bool manual, bool force = false) {
        const std::optional<UpdateCheckResult> result = await(service->check(manual, force));
        return result ? std::optional(result->decision) : std::nullopt;
    }

    // Members are destroyed in reverse order, so the service goes first, before the store it holds
    // by raw pointer, and the directory with the settings file goes last.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    FakeCompanyServer company;
    std::unique_ptr<UpdateService> service;
};

TEST_F(UpdateServiceTest, ACheckWithinSixHoursSendsNothingButStillEnforcesTheCachedMinimum) {
    cacheFeed(feed(130, 100), 5 * hourMs);
    company.setUpdateFeed(feed(130, 100));
    EXPECT_EQ(decisionOf(false), std::nullopt);
    // Only the minimum changes: 125 is above the installed 120, so the cached feed alone now
    // forces the update.
    cacheFeed(feed(130, 125), 5 * hourMs);
    EXPECT_EQ(decisionOf(false), UpdateDecision::required);
    EXPECT_EQ(feedRequests(), 0);
}

TEST_F(UpdateServiceTest, ADueCheckFetchesOnceAsJsonAndCachesTheFeed) {
    // An age of exactly six hours already counts as due. The cached build is 125 and the served
    // one 130, so reading back 130 below proves the cache was replaced.
    cacheFeed(feed(125, 100), 6 * hourMs);
    company.setUpdateFeed(feed(130, 100));
    EXPECT_EQ(decisionOf(false), UpdateDecision::optional);
    ASSERT_EQ(feedRequests(), 1);
    EXPECT_EQ(company.server().lastRequest().method, QByteArray("GET"));
    EXPECT_EQ(company.server().lastRequest().headers.value("Accept"),
              QByteArray("application/json"));
    EXPECT_EQ(store->getInt(update_keys::lastCheck), clock->nowMs());
    EXPECT_EQ(parseUpdateFeed(store->getString(update_keys::cachedFeed)->toUtf8(),
                              company.updateFeedUrl())
                  .build,
              130);
}

TEST_F(UpdateServiceTest, AFailedFetchKeepsTheLastCheckAndFallsBackToTheCache) {
    // The cached minimum of 125 makes the fallback visible, since the failed request itself offers
    // no feed to decide from.
    cacheFeed(feed(130, 125), 7 * hourMs);
    const qint64 lastCheck = *store->getInt(update_keys::lastCheck);
    company.server().enqueue("GET", QString::fromLatin1(FakeCompanyServer::updateFeedPath),
                             ScriptedResponse::empty(500));
    EXPECT_EQ(decisionOf(false), UpdateDecision::required);
    EXPECT_EQ(feedRequests(), 1);
    EXPECT_EQ(store->getInt(update_keys::lastCheck), lastCheck);
}

TEST_F(UpdateServiceTest, AnInvalidFeedLeavesTheCacheAsItWas) {
    cacheFeed(feed(125, 100), 7 * hourMs);
    const QString cached = *store->getString(update_keys::cachedFeed);
    QJsonObject invalid = feed(130, 100);
    // Replaces the minimum of 100 with one above the offered build of 130, a feed that contradicts
    // itself.
    invalid.insert(QStringLiteral("min_build"), 131);
    company.setUpdateFeed(invalid);
    EXPECT_EQ(decisionOf(true), std::nullopt);
    EXPECT_EQ(store->getString(update_keys::cachedFeed), cached);
}

TEST_F(UpdateServiceTest, TwoChecksAtOnceShareOneRequest) {
    company.setUpdateFeed(feed(130, 100));
    // QCoro tasks start running when called, so both checks are under way before either is
    // awaited. Awaiting the first before making the second would not test sharing.
    QCoro::Task<std::optional<UpdateCheckResult>> first = service->check(false, true);
    QCoro::Task<std::optional<UpdateCheckResult>> second = service->check(false);
    const std::optional<UpdateCheckResult> a = await(std::move(first));
    const std::optional<UpdateCheckResult> b = await(std::move(second));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->decision, UpdateDecision::optional);
    EXPECT_EQ(b->decision, UpdateDecision::optional);
    EXPECT_EQ(feedRequests(), 1);
}

TEST_F(UpdateServiceTest, APutOffBuildWaitsADayForAutomaticChecksOnly) {
    company.setUpdateFeed(feed(130, 100));
    await(service->snoozeUpdate(130));
    EXPECT_EQ(store->getInt(update_keys::snoozedBuild), 130);
    EXPECT_EQ(store->getInt(update_keys::snoozedUntil), clock->nowMs() + 24 * hourMs);
    // Forcing a check does not lift the snooze; only the manual check below gets past it.
    EXPECT_EQ(decisionOf(false, true), UpdateDecision::none);
    EXPECT_EQ(decisionOf(true), UpdateDecision::optional);
    clock->advance(std::chrono::hours(23));
    EXPECT_EQ(decisionOf(false, true), UpdateDecision::none);
    // The snooze belongs to build 130, so 131 is offered although an hour of the day remains.
    company.setUpdateFeed(feed(131, 100));
    EXPECT_EQ(decisionOf(false, true), UpdateDecision::optional);
    company.setUpdateFeed(feed(130, 100));
    // 23 + 1 hours brings the clock exactly to the stored end time, at which the snooze no longer
    // holds.
    clock->advance(std::chrono::hours(1));
    EXPECT_EQ(decisionOf(false, true), UpdateDecision::optional);
}

TEST_F(UpdateServiceTest, ACheckStillRunningWhenTheServiceGoesEndsWithNothing) {
    testing::Responder held;
    company.server().routeDeferred("GET", QString::fromLatin1(FakeCompanyServer::updateFeedPath),
                                   [&held](const testing::RecordedRequest &,
                                           testing::Responder responder) { held = responder; });
    QCoro::Task<std::optional<UpdateCheckResult>> running = service->check(true);
    ASSERT_TRUE(testing::processEventsUntil([&] { return held.connected(); }));
    // The service must go while the reply is still held back, so that the answer arrives with no
    // service left to receive it.
    service.reset();
    held.respond(ScriptedResponse::json(feed(130, 100)));
    EXPECT_EQ(await(std::move(running)).has_value(), false);
    // The store outlives the service, so a late write of the feed would show here.
    EXPECT_FALSE(store->contains(update_keys::cachedFeed));
}

} // namespace
} // namespace zv
