/*
 * Runs a real Client against a fake homeserver over loopback HTTP and checks its sync loop: which
 * requests it sends, what it stores, and how it reports and survives failures. The fixture seeds a
 * store with a session and builds the client on it, but leaves `init()` to the tests. Most tests
 * then process events until the server holds a long poll, the point at which the first round is
 * over and the loop is idle. From there they push an answer, advance the shared fake clock or
 * revoke the token, and watch the recorded requests and statuses.
 */
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "room/room.h"
#include "store/tuple_key.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::processEventsUntil;

// A client whose session sits in its store, against the fake homeserver over
// loopback HTTP, on a clock the test moves.
class ClientSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the user has to exist before a session is made for it, and the
        // session is written to the store before the client is built, so that `init()` finds it
        // and needs no login.
        homeserver.addUser(QStringLiteral("@alice:localhost"), QStringLiteral("pw"));
        session =
            homeserver.createSession(QStringLiteral("@alice:localhost"), QStringLiteral("DEV"));
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        auto database = await(openClientDatabase(QStringLiteral("alice"), environment));
        await(database->insertClient(storedSession(homeserver, session)));
        makeClient(std::move(database));
    }

    void TearDown() override {
        // The disposal is awaited here, while the homeserver, the clock and the directory still
        // exist. It also runs on a client that a test has already disposed, as the last case of
        // the abandoned long poll test does.
        if (client) {
            await(client->dispose());
        }
    }

    // Takes over the database and replaces the current client. The status listener is attached
    // before any `init()`, so `statuses` holds the very first round too.
    void makeClient(std::unique_ptr<ClientDatabase> database) {
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        // Sharing the fixture's clock is what lets `clock->advance()` trigger the client's pauses
        // and time-outs without real waiting.
        options.clock = clock;
        // As the app sets it: far longer than a round waits for its answer.
        options.defaultRequestTimeout = std::chrono::minutes(30);
        client = std::make_unique<Client>(QStringLiteral("alice"), std::move(database), options);
        statusSubscription = client->onSyncStatus.listen(
            client.get(), [this](const SyncStatusUpdate &s) { statuses.append(s.status); });
    }

    // A new client over the same store, which gets the session again when it was cleared.
    void restartClient() {
        // A test may already have disposed the client; only a running one is disposed here.
        if (client && !client->isStopped()) {
            await(client->dispose());
        }
        // The old client owns its database, so it is released before the same store is opened a
        // second time.
        client.reset();
        auto database = await(openClientDatabase(QStringLiteral("alice"), environment));
        if (!await(database->getClient())) {
            await(database->insertClient(storedSession(homeserver, session)));
        }
        makeClient(std::move(database));
    }

    // Requests count from their arrival, answered or not: while the first long poll is held, the
    // list already has two entries.
    QList<testing::RecordedRequest> syncRequests() {
        return homeserver.server().requests(QStringLiteral("/_matrix/client/v3/sync"));
    }

    // Reads the token from the store, not from the client's memory, so a test can tell whether
    // both moved together.
    std::optional<QString> storedPrevBatch() {
        return await(client->database().clientBox().get(QStringLiteral("prev_batch")));
    }

    // Members are destroyed in reverse order, so the directory outlives the client whose database
    // files lie in it.
    QTemporaryDir dir;
    testing::FakeHomeserver homeserver;
    testing::FakeSession session;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    ClientDatabaseEnvironment environment;
    std::unique_ptr<Client> client;
    // Grows over all rounds and is not emptied by `restartClient()`; a test interested in one
    // round clears it first.
    QList<SyncStatus> statuses;
    Subscription statusSubscription;
};

// The statuses of one successful round, in the order they must arrive.
const QList<SyncStatus> oneRound = {SyncStatus::waitingForResponse, SyncStatus::processing,
                                    SyncStatus::cleaningUp, SyncStatus::finished};

TEST_F(ClientSyncTest, RoundsUploadTheFilterThenLongPollFromTheLastToken) {
    await(client->init());
    EXPECT_EQ(client->loginState(), LoginState::loggedIn);

    // The path given here is only the beginning of the one expected below, which goes on with the
    // user id and `/filter`.
    const auto filters = homeserver.server().requests(QStringLiteral("/_matrix/client/v3/user/"));
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters[0].method, "POST");
    EXPECT_EQ(filters[0].decodedPath, "/_matrix/client/v3/user/@alice:localhost/filter");
    EXPECT_EQ(filters[0].json(), client->syncFilter().toJson());

    // The first round answers at once; the next one is held as a long poll.
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
    auto requests = syncRequests();
    ASSERT_EQ(requests.size(), 2);
    // The filter is uploaded once, and rounds then refer to it by the id the server gave.
    EXPECT_EQ(requests[0].queryValue("filter"), *client->syncFilterId());
    EXPECT_EQ(requests[0].queryValue("timeout"), "0");
    EXPECT_FALSE(requests[0].query.hasQueryItem("since"));
    // The second request is already out at this point, so the token of the first answer must be in
    // memory, in the store and in that request alike.
    const QString firstToken = *client->prevBatch();
    EXPECT_EQ(requests[1].queryValue("since"), firstToken);
    EXPECT_EQ(requests[1].queryValue("timeout"), "30000");
    EXPECT_EQ(storedPrevBatch(), firstToken);

    const QJsonObject answer{{QStringLiteral("next_batch"), QStringLiteral("s_pushed")}};
    homeserver.pushSync(answer);
    ASSERT_TRUE(processEventsUntil([&] { return syncRequests().size() == 3; }));
    EXPECT_EQ(syncRequests()[2].queryValue("since"), "s_pushed");
    // Checked as soon as the third request is seen: the new token has to be stored before the loop
    // asks with it.
    EXPECT_EQ(storedPrevBatch(), "s_pushed");
    // Two rounds of four statuses make eight. The third round may already have added its own,
    // hence "at least" and the two slices.
    ASSERT_TRUE(processEventsUntil([&] { return statuses.size() >= 8; }));
    EXPECT_EQ(statuses.mid(0, 4), oneRound);
    EXPECT_EQ(statuses.mid(4, 4), oneRound);
}

TEST_F(ClientSyncTest, AnInitialSyncThatTakesLongIsWaitedForAndSentOnce) {
    // A big account: the server needs 15 s to build the initial sync.
    homeserver.setSyncAnswersHeld(true);
    ClientInitParameters parameters;
    // The server holds the answer until the test lets go, so an `init()` that waited for it would
    // not return to reach the clock.
    parameters.waitForFirstSync = false;
    await(client->init(parameters));
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
    // The time passes on the fake clock only. A client that gave up within it would show an error
    // status and a second request without `since`.
    clock->advance(15s);
    homeserver.setSyncAnswersHeld(false);

    ASSERT_TRUE(processEventsUntil([&] { return syncRequests().size() == 2; }));
    const auto requests = syncRequests();
    EXPECT_FALSE(requests[0].query.hasQueryItem("since"));
    EXPECT_TRUE(requests[1].query.hasQueryItem("since")) << "the second request follows the answer";
    EXPECT_EQ(statuses.count(SyncStatus::error), 0);
    // The second request is a held long poll, so just the initial answer has been handed out; a
    // repeated initial request would make it two.
    EXPECT_EQ(homeserver.handedOutSyncs(QStringLiteral("@alice:localhost")).size(), 1);
}

TEST_F(ClientSyncTest, ListenersGetEachAnswerButTheStreamKeepsNoneOfIt) {
    QStringList delivered;
    // Subscribed before `init()`, because an answer that the stream doesn't keep can't be picked
    // up later.
    const Subscription updates = client->onSync.listen(
        client.get(), [&](const SyncUpdate &update) { delivered.append(update.nextBatch); });
    await(client->init());
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.first(), *client->prevBatch());
    // A large account's initial answer would stay in memory until the next one.
    EXPECT_FALSE(client->onSync.latest().has_value());

    homeserver.pushSync(QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s_pushed")}});
    ASSERT_TRUE(processEventsUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(delivered.last(), QStringLiteral("s_pushed"));
    EXPECT_FALSE(client->onSync.latest().has_value());
}

// Once a first sync is stored, the rooms' state is copied afresh and put back: every room
// still reads what the server sent, and the store holds every room and event of the answer.
TEST_F(ClientSyncTest, AfterTheInitialSyncEveryRoomKeepsItsStateAndEveryEventIsStored) {
    const QString bob = QStringLiteral("@bob:localhost");
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    QStringList roomIds;
    // Four rooms with three messages each; the last body in every room is therefore "Message 2",
    // which is checked below.
    for (int r = 0; r < 4; ++r) {
        const QString roomId = homeserver.createRoom(bob, {QStringLiteral("@alice:localhost")},
                                                     QStringLiteral("Room %1").arg(r));
        for (int e = 0; e < 3; ++e) {
            homeserver.sendTextMessage(roomId, bob, QStringLiteral("Message %1").arg(e));
        }
        roomIds.append(roomId);
    }
    await(client->init());
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
    ASSERT_TRUE(statuses.contains(SyncStatus::finished));
    // Each room once, each the one the client holds.
    ASSERT_EQ(client->rooms.size(), roomIds.size());
    for (const auto &room : std::as_const(client->rooms)) {
        // Compares pointers, not contents: if two objects stood for one room id, the lookup would
        // return one of them and the other would fail here.
        EXPECT_EQ(client->getRoomById(room->id()), room);
        EXPECT_EQ(room->membership(), Membership::join);
    }

    for (int r = 0; r < roomIds.size(); ++r) {
        SCOPED_TRACE(roomIds[r].toStdString());
        const std::shared_ptr<Room> room = client->getRoomById(roomIds[r]);
        ASSERT_TRUE(room);
        EXPECT_EQ(room->name(), QStringLiteral("Room %1").arg(r));
        const RoomEvent *member = room->stateEvent(QStringLiteral("m.room.member"), bob);
        ASSERT_TRUE(member);
        EXPECT_EQ(member->content().value(QStringLiteral("membership")).toString(),
                  QStringLiteral("join"));
        ASSERT_TRUE(room->lastEvent());
        EXPECT_EQ(room->lastEvent()->content.value(QStringLiteral("body")).toString(),
                  QStringLiteral("Message 2"));
        EXPECT_TRUE(await(client->database().roomsBox().get(roomIds[r])));
        const QList<QJsonObject> events = homeserver.roomEvents(roomIds[r]);
        ASSERT_FALSE(events.isEmpty());
        for (const QJsonObject &event : events) {
            const QString eventId = event.value(QStringLiteral("event_id")).toString();
            // Only messages are looked up in the events box; the room's other events, such as
            // state, are passed over.
            if (event.value(QStringLiteral("type")).toString() !=
                QStringLiteral("m.room.message")) {
                continue;
            }
            // Events are stored under the pair of room id and event id, so both are needed to find
            // one.
            EXPECT_TRUE(await(client->database().eventsBox().get(TupleKey(roomIds[r], eventId))))
                << eventId.toStdString();
        }
    }
}

TEST_F(ClientSyncTest, ProcessingFailureKeepsTheSinceTokenAndRepeatsIt) {
    await(client->init());
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
    const QString token = *client->prevBatch();

    // The store refuses the presence write inside the sync transaction.
    await(client->database().database().execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON box_presences "
                       "BEGIN SELECT RAISE(ABORT, 'injected failure'); END")));
    // The answer carries a new token together with the presence that the trigger refuses. SQLite's
    // ABORT undoes only the failing statement, so keeping the old token depends on the whole
    // transaction being rolled back.
    const QJsonObject presence{
        {QStringLiteral("type"), QStringLiteral("m.presence")},
        {QStringLiteral("sender"), QStringLiteral("@bob:localhost")},
        {QStringLiteral("content"),
         QJsonObject{{QStringLiteral("presence"), QStringLiteral("online")}}}};
    const QJsonObject answer{{QStringLiteral("next_batch"), QStringLiteral("s_lost")},
                             {QStringLiteral("presence"),
                              QJsonObject{{QStringLiteral("events"), QJsonArray{presence}}}}};
    // Drops the statuses of the earlier rounds, so the error found next comes from the pushed
    // answer.
    statuses.clear();
    homeserver.pushSync(answer);
    ASSERT_TRUE(processEventsUntil([&] { return statuses.contains(SyncStatus::error); }));
    // Neither memory nor store may move on to "s_lost": the next request would then skip an answer
    // that was never saved.
    EXPECT_EQ(client->prevBatch(), token);
    EXPECT_EQ(storedPrevBatch(), token);
    EXPECT_EQ(await(client->database().presencesBox().get(QStringLiteral("@bob:localhost"))),
              std::nullopt);

    // After the pause the same token is asked for again.
    clock->advance(3s);
    // The three requests are the initial one, the long poll whose answer failed, and its
    // repetition.
    ASSERT_TRUE(processEventsUntil([&] { return syncRequests().size() == 3; }));
    EXPECT_EQ(syncRequests()[2].queryValue("since"), token);
}

TEST_F(ClientSyncTest, ServerErrorsGiveOneErrorPerRoundThreeSecondsApart) {
    // Every sync request now gets status 500, the first one included, so `init()` has to return
    // although no sync succeeds.
    homeserver.server().route(
        "GET", QStringLiteral("/_matrix/client/v3/sync"), [](const testing::RecordedRequest &) {
            return testing::ScriptedResponse::json(
                QJsonObject{{QStringLiteral("error"), QStringLiteral("down")}}, 500);
        });
    // The logger is one instance shared by the whole process; without clearing it, entries of
    // earlier tests would be counted as well.
    Logger::instance().entries.clear();
    await(client->init());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(processEventsUntil([&] { return statuses.count(SyncStatus::error) == round; }));
        // The next round waits out the pause.
        ASSERT_TRUE(processEventsUntil([&] { return clock->pendingTimers() == 1; }));
        // The condition is never true, so this processes events up to its limit. A retry that
        // ignored the pause would get its chance to appear and break the count on the next line.
        processEventsUntil([] { return false; }, 30);
        EXPECT_EQ(syncRequests().size(), round);
        clock->advance(3s);
    }
    int warnings = 0;
    for (const auto &entry : Logger::instance().entries) {
        // The comparison adds 1 for a match and 0 otherwise. It needs the exact log text, so a
        // change of wording in the client has to be made here too.
        warnings += entry.message == "Syncloop failed: Client has not connection to the server";
    }
    EXPECT_EQ(warnings, 3);
}

TEST_F(ClientSyncTest, UnknownTokenWithoutSoftLogoutClearsTheSession) {
    await(client->init());
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
    QList<SessionClearReason> cleared;
    auto subscription = client->onSessionClear.listen(
        client.get(), [&](const SessionClearReason &r) { cleared.append(r); });
    // Revoked while a poll is held: that request was already accepted with the valid token and can
    // still be answered.
    homeserver.revokeAccessToken(session.accessToken);
    homeserver.pushSync(QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s_x")}});
    // The held request completes; the next one meets the revoked token.
    ASSERT_TRUE(processEventsUntil([&] { return !cleared.isEmpty(); }));
    EXPECT_EQ(cleared.first(), SessionClearReason::unknownToken);
    EXPECT_FALSE(client->isLogged());
    // The session must be gone from the store too, or a restart would log in again with the dead
    // token.
    EXPECT_EQ(await(client->database().getClient()), std::nullopt);
}

TEST_F(ClientSyncTest, RoundsThatTimeOutGiveUpTheirRequestsSoLaterOnesStillReachTheServer) {
    await(client->init());
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
    homeserver.setSyncAnswersHeld(true);
    // More rounds time out than the transport opens connections to one server.
    constexpr int timedOutRounds = 6;
    for (int round = 1; round <= timedOutRounds; ++round) {
        SCOPED_TRACE(round);
        // `init()` leads to two requests, the initial sync and the first long poll, so round 1
        // expects 2 and round 6 expects 7. The clock stands still between a round's error and this
        // wait, so the next request must come without the pause that follows server errors.
        ASSERT_TRUE(processEventsUntil([&] { return syncRequests().size() == 1 + round; }));
        // Taken before the clock moves, so that exactly one new error can be required of this
        // round.
        const qsizetype errors = statuses.count(SyncStatus::error);
        // The long poll's own length plus the grace for its answer: the point at which the client
        // stops waiting for the server.
        clock->advance(Client::longPollTimeout + Client::syncAnswerGrace);
        ASSERT_TRUE(
            processEventsUntil([&] { return statuses.count(SyncStatus::error) == errors + 1; }));
    }
    ASSERT_TRUE(processEventsUntil([&] { return syncRequests().size() == 2 + timedOutRounds; }))
        << "the round after the time-outs reaches the server";
    // Requests given up on the client's side must also disappear on the server's; if connections
    // stayed open, all seven polls would still count as held.
    EXPECT_EQ(homeserver.heldSyncCount(), 1) << "the given-up requests closed their connections";
    bool answered = false;
    // Takes references as parameters and captures nothing: a coroutine's parameters are kept in
    // its frame, whereas captures live in the lambda object and are lost with it.
    auto askVersions = [](Client &c, bool &done) -> QCoro::Task<void> {
        co_await c.getVersions();
        done = true;
    };
    // Started without awaiting it, so a request that gets stuck shows as a failed expectation and
    // does not block the test.
    runDetached(askVersions(*client, answered));
    EXPECT_TRUE(processEventsUntil([&] { return answered; })) << "and so do other requests";
}

TEST_F(ClientSyncTest, AnAbandonedLongPollIsAbortedAndItsRoundEndsQuietly) {
    struct Case {
        const char *name;
        std::function<QCoro::Task<void>(Client &)> abandon;
    };
    // Three ways to end a running sync loop from outside; each must close the connection, report
    // no error and log the drop once.
    const Case cases[] = {
        {"sync aborted", [](Client &c) { return c.abortSync(); }},
        {"session cleared", [](Client &c) { return c.clearSession(SessionClearReason::logout); }},
        {"client disposed", [](Client &c) { return c.dispose(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a running client of its own, since the one before was left aborted,
        // logged out or disposed.
        restartClient();
        await(client->init());
        ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
        // The server never answers it: only the client can end it.
        homeserver.setSyncAnswersHeld(true);
        // Cleared only once the long poll is held, so whatever is recorded from here on results
        // from abandoning it.
        statuses.clear();
        Logger::instance().entries.clear();

        await(c.abandon(*client));
        EXPECT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 0; }))
            << "the connection of the long poll is closed";
        EXPECT_FALSE(statuses.contains(SyncStatus::error));
        const auto dropped = std::count_if(
            Logger::instance().entries.cbegin(), Logger::instance().entries.cend(),
            [](const LogEvent &entry) {
                return entry.message ==
                       "Current sync request ID has changed. Dropping this sync loop!";
            });
        // One entry means the loop noticed its request was replaced and ended; none would mean it
        // ended another way, and more that several loops were running.
        EXPECT_EQ(dropped, 1);
        // Has to be undone before the next case, whose `init()` needs its first sync answered at
        // once.
        homeserver.setSyncAnswersHeld(false);
    }
}

} // namespace
} // namespace zv
