/*
 * Checks how a client finds out another user's presence and what it keeps of the answer. A
 * presence held in memory or in the database answers first, then the homeserver is asked, and a
 * failed request ends as offline. Results are kept, so the tests count requests to tell a cached
 * answer from a fetched one, and read the database directly to see what was written. The last test
 * covers the JSON form of the server's answer without a client.
 */
#include "api/format_exception.h"
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "support/client_test_fixture.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"
#include "support/sync_fixture_builder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::RecordedRequest;
using testing::ScriptedResponse;

const QString bob = QStringLiteral("@bob:localhost");

class ClientPresenceTest : public testing::ClientTestFixture {
protected:
    void SetUp() override {
        ClientTestFixture::SetUp();
        signIn();
    }

    // Gives the same answer for whichever user is asked about. The lambda holds its own copy of
    // the answer because it runs when a request arrives, long after this method has returned.
    void answerPresence(QJsonObject answer) {
        homeserver.server().route(
            "GET", QStringLiteral("/_matrix/client/v3/presence/{userId}/status"),
            [answer](const RecordedRequest &) { return ScriptedResponse::json(answer); });
    }

    // The path works as a prefix, so a request to /presence/@bob:localhost/status is counted, and
    // so is one for another user. Tests that ask about several users must compare with an earlier
    // count.
    int presenceRequests() {
        return homeserver.server().requestCount(QStringLiteral("/_matrix/client/v3/presence/"));
    }

    // Reads the raw JSON from the box and not through getPresence, so a test sees what was written
    // even where it could not be parsed as a presence.
    std::optional<QJsonObject> stored(const QString &userId) {
        return await(client->database().presencesBox().get(userId));
    }
};

TEST_F(ClientPresenceTest, ServerAnswerIsReadStoredAndKept) {
    answerPresence({{QStringLiteral("presence"), QStringLiteral("online")},
                    {QStringLiteral("last_active_ago"), 60000}});
    const CachedPresence presence = await(client->fetchCurrentPresence(bob));
    EXPECT_EQ(presence.presence, PresenceType::online);
    // The server tells how long ago the user was active, and the client turns that into a point in
    // time: 60000 ms ago becomes the clock's now minus 60 seconds. Kept as an age, it would be
    // wrong as soon as time passed.
    EXPECT_EQ(presence.lastActiveTimestamp, clock->now().addSecs(-60));
    EXPECT_FALSE(presence.statusMsg);
    EXPECT_FALSE(presence.currentlyActive);
    EXPECT_EQ(presence.userid, bob);
    EXPECT_EQ(presenceRequests(), 1);
    // The decoded path is compared, so it does not matter how the at sign and the colon were
    // escaped on the wire.
    EXPECT_EQ(homeserver.server().lastRequest().decodedPath,
              QStringLiteral("/_matrix/client/v3/presence/@bob:localhost/status"));
    EXPECT_EQ(stored(bob), presence.toJson());
    EXPECT_EQ(await(client->database().getPresence(bob))->presence, PresenceType::online);

    // The second call must be answered from what the first one kept, which the unchanged count of
    // 1 shows.
    EXPECT_EQ(await(client->fetchCurrentPresence(bob)).presence, PresenceType::online);
    EXPECT_EQ(presenceRequests(), 1);
}

// With true as second argument the client must not ask the server. The offline it returns is only
// a placeholder and is kept neither in memory nor in the database, since a kept entry would answer
// later fetches that are allowed to ask.
TEST_F(ClientPresenceTest, CachedOnlyForAnUnknownUserIsOfflineAndWritesNothing) {
    const CachedPresence presence = await(client->fetchCurrentPresence(bob, true));
    EXPECT_EQ(presence.presence, PresenceType::offline);
    EXPECT_EQ(presence.userid, bob);
    EXPECT_EQ(presenceRequests(), 0);
    EXPECT_FALSE(stored(bob));
    EXPECT_FALSE(client->presences().contains(bob));
}

TEST_F(ClientPresenceTest, StoredPresenceAnswersWithoutTheServer) {
    CachedPresence away = CachedPresence::neverSeen(bob);
    away.presence = PresenceType::unavailable;
    away.statusMsg = QStringLiteral("lunch");
    // Written straight to the database, so the client has not seen it in memory yet. The fetch has
    // to load it from there, and the last expectation checks that it is then held in memory too.
    await(client->database().storePresence(bob, away));
    const CachedPresence presence = await(client->fetchCurrentPresence(bob));
    EXPECT_EQ(presence.presence, PresenceType::unavailable);
    EXPECT_EQ(presence.statusMsg, QStringLiteral("lunch"));
    EXPECT_EQ(presenceRequests(), 0);
    EXPECT_TRUE(client->presences().contains(bob));
}

TEST_F(ClientPresenceTest, FailingFetchGivesOfflineAndKeepsIt) {
    struct Case {
        const char *name;
        ScriptedResponse answer;
    };
    const Case cases[] = {
        {"matrix error",
         ScriptedResponse::matrixError(403, QStringLiteral("M_FORBIDDEN"), QStringLiteral("no"))},
        {"unreadable answer",
         ScriptedResponse::json(QJsonObject{{QStringLiteral("presence"), QStringLiteral("away")}})},
        {"server error", ScriptedResponse::empty(500)},
    };
    int user = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new user for each case (@u1, @u2, @u3), because the offline kept after a failure would
        // answer the next fetch for the same user without a request.
        const QString userId = QStringLiteral("@u%1:localhost").arg(++user);
        homeserver.server().enqueue(
            "GET", QStringLiteral("/_matrix/client/v3/presence/%1/status").arg(userId), c.answer);
        const CachedPresence presence = await(client->fetchCurrentPresence(userId));
        EXPECT_EQ(presence.presence, PresenceType::offline);
        ASSERT_TRUE(stored(userId));
        EXPECT_EQ(stored(userId)->value(QLatin1String("presence")), QStringLiteral("offline"));
    }
    // An unreachable server too; the kept entry answers later calls.
    {
        // The server lives only in this block. Once it is destroyed its address no longer answers,
        // which gives the client a homeserver that cannot be reached.
        testing::FakeHttpServer gone;
        client->homeserver = gone.baseUrl();
    }
    EXPECT_EQ(await(client->fetchCurrentPresence(bob)).presence, PresenceType::offline);
    EXPECT_TRUE(stored(bob));
    client->homeserver = homeserver.baseUrl();
    // The homeserver would now say online, yet the fetch must still give offline with no new
    // request: a failure is kept like an answer, so a failing user is not asked about again on
    // each call.
    answerPresence({{QStringLiteral("presence"), QStringLiteral("online")}});
    const int before = presenceRequests();
    EXPECT_EQ(await(client->fetchCurrentPresence(bob)).presence, PresenceType::offline);
    EXPECT_EQ(presenceRequests(), before);
}

// A sync that brings the user's presence while the request runs is newer than the request's
// answer: the answer neither replaces it in memory nor in the store.
TEST_F(ClientPresenceTest, APresenceFromSyncDuringTheRequestWinsOverItsAnswer) {
    // Holds the request open: the route stores the responder here and answers nothing until the
    // test calls respond on it.
    std::optional<testing::Responder> held;
    homeserver.server().routeDeferred(
        "GET", QStringLiteral("/_matrix/client/v3/presence/{userId}/status"),
        [&held](const RecordedRequest &, testing::Responder responder) { held = responder; });
    auto fetch = client->fetchCurrentPresence(bob);
    // The sync may only be applied once the request has reached the server. Applied earlier, its
    // presence could be in place before the fetch looked, and the test would no longer cover the
    // overlap.
    ASSERT_TRUE(testing::processEventsUntil([&] { return held.has_value(); }));

    testing::SyncFixtureBuilder sync;
    sync.presence(bob, QStringLiteral("online"));
    sync.applyTo(*client);
    // The sync's presence has to be in memory before the answer is released, or there would be
    // nothing for the answer to lose against.
    ASSERT_EQ(client->presences().value(bob).presence, PresenceType::online);

    // The answer differs from the sync on purpose: offline and active an hour ago (3,600,000 ms)
    // against online. Whichever of the two wins can be told from the result.
    held->respond(
        ScriptedResponse::json(QJsonObject{{QStringLiteral("presence"), QStringLiteral("offline")},
                                           {QStringLiteral("last_active_ago"), 3600000}}));
    const CachedPresence presence = await(std::move(fetch));
    // The waiting caller gets the newer presence as well, not the answer to its own request.
    EXPECT_EQ(presence.presence, PresenceType::online);
    EXPECT_EQ(client->presences().value(bob).presence, PresenceType::online);
    ASSERT_TRUE(stored(bob));
    EXPECT_EQ(stored(bob)->value(QLatin1String("presence")), QStringLiteral("online"));
}

TEST_F(ClientPresenceTest, UnreadableStoredPresenceFails) {
    // Put into the box directly, since the typed storePresence could not write an unknown value
    // such as "away".
    await(client->database().presencesBox().put(
        bob,
        {{QStringLiteral("user_id"), bob}, {QStringLiteral("presence"), QStringLiteral("away")}}));
    EXPECT_THROW(await(client->database().getPresence(bob)), FormatException);
    // Unlike a failed request, an unreadable entry in the database is not turned into offline: the
    // exception reaches the caller.
    EXPECT_THROW(await(client->fetchCurrentPresence(bob)), FormatException);
}

TEST(PresenceStatusResponseTest, ReadsAndWritesTheAnswer) {
    const QJsonObject full{{QStringLiteral("currently_active"), true},
                           {QStringLiteral("last_active_ago"), 420845},
                           {QStringLiteral("presence"), QStringLiteral("unavailable")},
                           {QStringLiteral("status_msg"), QStringLiteral("busy")}};
    const PresenceStatusResponse read = PresenceStatusResponse::fromJson(full);
    EXPECT_EQ(read.currentlyActive, true);
    EXPECT_EQ(read.lastActiveAgo, 420845);
    EXPECT_EQ(read.presence, PresenceType::unavailable);
    EXPECT_EQ(read.statusMsg, QStringLiteral("busy"));
    EXPECT_EQ(read.toJson(), full);
    // Fields missing from the answer are left out again when it is written, not written as null or
    // false.
    EXPECT_EQ(
        PresenceStatusResponse::fromJson({{QStringLiteral("presence"), QStringLiteral("online")}})
            .toJson(),
        (QJsonObject{{QStringLiteral("presence"), QStringLiteral("online")}}));

    // In order: no presence at all, an unknown presence value, a string where a number belongs,
    // and a number where a boolean belongs. The last two show that types are not converted: "1" is
    // not taken as 1, nor 1 as true.
    const QJsonObject bad[] = {
        {},
        {{QStringLiteral("presence"), QStringLiteral("away")}},
        {{QStringLiteral("presence"), QStringLiteral("online")},
         {QStringLiteral("last_active_ago"), QStringLiteral("1")}},
        {{QStringLiteral("presence"), QStringLiteral("online")},
         {QStringLiteral("currently_active"), 1}},
    };
    for (const QJsonObject &json : bad) {
        SCOPED_TRACE(QJsonDocument(json).toJson().toStdString());
        EXPECT_THROW(PresenceStatusResponse::fromJson(json), FormatException);
    }
}

} // namespace
} // namespace zv
