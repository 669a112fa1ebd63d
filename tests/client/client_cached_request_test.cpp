#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "store/triple_key.h"
#include "support/client_test_fixture.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;

const QJsonObject cachedVersions{{QStringLiteral("versions"), QJsonArray{QStringLiteral("v1.1")}}};

class ClientCachedRequestTest : public testing::ClientTestFixture {
protected:
    void SetUp() override {
        ClientTestFixture::SetUp();
        client->homeserver = homeserver.baseUrl();
    }

    int versionRequests() {
        return homeserver.server().requestCount(QStringLiteral("/_matrix/client/versions"));
    }
};

TEST_F(ClientCachedRequestTest, AnswersYoungerThanThreeDaysAreUsedAndOlderOnesOnlyOnFailure) {
    struct Case {
        const char *name;
        std::optional<std::chrono::milliseconds> entryAge;
        bool loggedIn;
        bool serverFails;
        bool asksServer;
        // Whether the answer is the cached one; a failure otherwise when the server fails.
        bool givesCached;
        bool entryRewritten;
    };
    const std::chrono::milliseconds threeDays = Client::cachedResponseLifetime;
    const QList<Case> cases = {
        {"saved exactly three days ago", threeDays, true, false, true, false, true},
        {"saved a moment later", threeDays - 1ms, true, false, false, true, false},
        {"no entry", std::nullopt, true, false, true, false, true},
        {"logged out", 1ms, false, false, true, false, false},
        {"server down, old entry", threeDays + 1h, true, true, true, true, false},
        {"server down, no entry", std::nullopt, true, true, true, false, false},
    };
    Logger::instance().level = LogLevel::verbose;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Logger::instance().entries.clear();
        await(
            client->database().clientBox().deleteKey(QStringLiteral("custom_cache_get_versions")));
        const QDateTime savedAt =
            c.entryAge ? clock->now().addMSecs(-c.entryAge->count()) : QDateTime();
        if (c.entryAge) {
            await(storeCachedResponse(client->database(), QStringLiteral("get_versions"),
                                      cachedVersions, savedAt));
        }
        client->bearerToken = c.loggedIn ? std::optional(QStringLiteral("token")) : std::nullopt;
        if (c.serverFails) {
            homeserver.server().enqueue("GET", QStringLiteral("/_matrix/client/versions"),
                                        testing::ScriptedResponse::json(QJsonObject(), 502));
        }
        homeserver.server().clearRequests();

        std::optional<VersionsResponse> answer;
        try {
            answer = await(client->getVersionsCached());
        } catch (const std::exception &) {
        }
        EXPECT_EQ(versionRequests(), c.asksServer ? 1 : 0);
        if (c.givesCached) {
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->toJson(), cachedVersions);
        } else if (c.serverFails) {
            EXPECT_FALSE(answer.has_value());
        } else {
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(answer->versions.size(), 11);
        }
        const auto entry =
            await(getCachedResponse(client->database(), QStringLiteral("get_versions")));
        if (c.entryRewritten) {
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(entry->savedAt, clock->now());
            EXPECT_EQ(entry->content, answer->toJson());
        } else if (c.entryAge) {
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(entry->savedAt, savedAt);
        } else {
            EXPECT_FALSE(entry.has_value());
        }
        bool loggedFailure = false;
        for (const LogEvent &e : Logger::instance().entries) {
            loggedFailure |= e.message == "Unable to update cache for get_versions" &&
                             e.level == LogLevel::verbose;
        }
        EXPECT_EQ(loggedFailure, c.serverFails);
    }
    Logger::instance().level = LogLevel::info;
}

TEST_F(ClientCachedRequestTest, AuthenticatedMediaNeedsVersion1_11OrTheStableFeature) {
    struct Case {
        const char *name;
        QJsonObject versions;
        bool supported;
    };
    const QList<Case> cases = {
        {"v1.11", QJsonObject{{"versions", QJsonArray{"v1.10", "v1.11"}}}, true},
        {"v1.10 with the stable feature",
         QJsonObject{{"versions", QJsonArray{"v1.10"}},
                     {"unstable_features", QJsonObject{{"org.matrix.msc3916.stable", true}}}},
         true},
        {"v1.10 with the feature off",
         QJsonObject{{"versions", QJsonArray{"v1.10"}},
                     {"unstable_features", QJsonObject{{"org.matrix.msc3916.stable", false}}}},
         false},
        {"v1.10 only", QJsonObject{{"versions", QJsonArray{"v1.10"}}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        homeserver.server().enqueue("GET", QStringLiteral("/_matrix/client/versions"),
                                    testing::ScriptedResponse::json(c.versions));
        EXPECT_EQ(await(client->supportsAuthenticatedMedia()), c.supported);
    }
}

TEST_F(ClientCachedRequestTest, TransactionIdsCountUpWithinTheSameMillisecond) {
    const QString ms = QString::number(clock->nowMs());
    EXPECT_EQ(client->generateUniqueTransactionId(), "alice-1-" + ms);
    EXPECT_EQ(client->generateUniqueTransactionId(), "alice-2-" + ms);
    EXPECT_EQ((TripleKey{"alice", "!r:h", "$e"}.toKeyString()), "alice|!r:h|$e");
}

TEST_F(ClientCachedRequestTest, IgnoredUsersAreTheKeysOfTheIgnoredUserList) {
    struct Case {
        const char *name;
        QJsonObject content;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"object",
         QJsonObject{
             {"ignored_users", QJsonObject{{"@b:h", QJsonObject()}, {"@c:h", QJsonObject()}}}},
         {"@b:h", "@c:h"}},
        {"list instead of object", QJsonObject{{"ignored_users", QJsonArray{"@b:h"}}}, {}},
        {"key missing", QJsonObject(), {}},
    };
    EXPECT_TRUE(client->ignoredUsers().isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject event{{"type", "m.ignored_user_list"}, {"content", c.content}};
        const QJsonObject sync{{"next_batch", "s1"},
                               {"account_data", QJsonObject{{"events", QJsonArray{event}}}}};
        await(client->handleSync(SyncUpdate::fromJson(sync)));
        EXPECT_EQ(client->ignoredUsers(), c.expected);
    }
}

} // namespace
} // namespace zv
