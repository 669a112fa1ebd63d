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

#include <QRegularExpression>
#include <QSet>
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

TEST_F(ClientCachedRequestTest, TransactionIdsAreUrlSafeAndNeverRepeatAcrossRestarts) {
    EXPECT_EQ((TripleKey{"alice", "!r:h", "$e"}.toKeyString()), "alice|!r:h|$e");
    // The account name of a first sign-in is the device's display name, blanks and brackets
    // and all; the clock does not move between the two runs.
    const QString accountName = QStringLiteral("ZaviVari vm (windows)");
    homeserver.addUser(QStringLiteral("@alice:localhost"), QStringLiteral("pw"));
    const testing::FakeSession session =
        homeserver.createSession(QStringLiteral("@alice:localhost"), QStringLiteral("DEV"));
    const QString roomId = homeserver.createRoom(QStringLiteral("@alice:localhost"));
    static const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9._~-]+$"));
    QSet<QString> seen;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Client named(accountName, await(openClientDatabase(accountName, environment)),
                     clientOptions());
        named.homeserver = homeserver.baseUrl();
        named.bearerToken = session.accessToken;
        for (int i = 0; i < 3; ++i) {
            const QString id = named.generateUniqueTransactionId();
            EXPECT_TRUE(urlSafe.match(id).hasMatch()) << id.toStdString();
            EXPECT_FALSE(id.contains(QStringLiteral("ZaviVari"))) << id.toStdString();
            EXPECT_FALSE(seen.contains(id)) << id.toStdString();
            seen.insert(id);
            await(named.sendMessage(roomId, QStringLiteral("m.room.message"), id,
                                    QJsonObject{{QStringLiteral("body"), QStringLiteral("hi")}}));
            const auto sent =
                homeserver.server().requests(QStringLiteral("/_matrix/client/v3/rooms"));
            ASSERT_FALSE(sent.isEmpty());
            EXPECT_TRUE(sent.last().path.endsWith(QStringLiteral("/send/m.room.message/") + id))
                << sent.last().path.toStdString();
        }
        await(named.dispose());
    }
    // A repeated id would have been taken as a retry of the earlier send: six messages arrived.
    int messages = 0;
    for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
        messages +=
            event.value(QStringLiteral("type")).toString() == QLatin1String("m.room.message");
    }
    EXPECT_EQ(messages, 6);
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
