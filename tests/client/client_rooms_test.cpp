/*
 * Checks how a client turns sync answers into rooms, stored records and stream events, with a fake
 * homeserver on one side and an encrypted store on disk on the other. The fixture puts a signed-in
 * session into the store and builds the client, but does not start it: a test either runs init()
 * and waits for the first sync, or works on the store alone. Server data enters through the fake
 * homeserver's rooms, or as hand-made sync updates given to a room or to handleSync(). Results are
 * read from the client's rooms and its streams, and directly from the database boxes, so memory
 * and store are compared separately. Restart tests dispose the client and open the same store
 * again. The last test stands apart and checks the classification of call event types without a
 * client.
 */
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "room/room.h"
#include "store/tuple_key.h"
#include "support/coro.h"
#include "support/event_json.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"
#include "support/room_test_access.h"
#include "support/sqlite_statement_log.h"
#include "support/stored_session.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString alice = QStringLiteral("@alice:localhost");
const QString bob = QStringLiteral("@bob:localhost");
// Key in an event's unsigned data that carries the stage of a send. The tests put -1 there for a
// message still being sent and 0 for the result of a send; the event as it comes back from sync
// has no such key and ends up stored with status 1.
const QString marker = QStringLiteral("com.tamrisk.tamrisksdk.message_sending_status");

// The sender is fixed to alice, so a test that needs a message from someone else calls the support
// function of the same name with its namespace.
QJsonObject messageJson(const QString &eventId, qint64 ts, const QJsonObject &unsignedData = {},
                        const QString &body = QStringLiteral("hello")) {
    return testing::messageJson(eventId, alice, ts, body, unsignedData);
}

// A sync answer of one section of rooms; the token is left empty, as a page of history has none.
SyncUpdate syncOfRooms(const QJsonObject &join, const QJsonObject &leave = {}) {
    return SyncUpdate::fromJson(
        QJsonObject{{QStringLiteral("next_batch"), QString()},
                    {QStringLiteral("rooms"), testing::roomsSection(join, {}, leave)}});
}

// The two lists travel in separate sections: `events` become the room's timeline, while `state`
// holds what was in force before it. The history test relies on this to offer an old room name
// that is not a timeline event.
SyncUpdate joinedTimeline(const QString &roomId, const QJsonArray &events,
                          const QJsonArray &state = {}) {
    return syncOfRooms(
        QJsonObject{{roomId, QJsonObject{{QStringLiteral("timeline"), testing::eventList(events)},
                                         {QStringLiteral("state"), testing::eventList(state)}}}});
}

// A list that was never stored and a stored empty list both give an empty result, so callers
// cannot tell them apart. An element that is not a string stays in place as an empty string, which
// keeps the size and the positions right.
QStringList idsOf(const std::optional<QJsonArray> &list) {
    QStringList ids;
    for (const QJsonValue &value : list.value_or(QJsonArray())) {
        ids.append(value.toString());
    }
    return ids;
}

// A signed-in client against the fake homeserver, on a real SQLCipher store.
class ClientRoomsTest : public ::testing::Test {
protected:
    // The session is made on the server first and then written to the store before a client
    // exists. That is why init() can later resume it without a login step in the tests. The client
    // is only constructed here, so a test can still create rooms or attach a statement log before
    // the first request.
    void SetUp() override {
        homeserver.addUser(alice, QStringLiteral("pw"));
        homeserver.addUser(bob, QStringLiteral("pw"));
        session = homeserver.createSession(alice, QStringLiteral("DEV"));
        environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
        environment.notifier = std::make_shared<RecordingPlainNotifier>();
        environment.supportDirectory = dir.path();
        environment.cacheDirectory = dir.path();
        auto database = openDatabase();
        // This has to happen before makeClient(), which takes ownership of the database and leaves
        // the local pointer empty.
        await(database->insertClient(storedSession(homeserver, session)));
        makeClient(std::move(database));
    }

    // Waits for the client to shut down while the homeserver and the directory still exist. The
    // pointer is null when SetUp() stopped early or a test failed between dropping one client and
    // making the next.
    void TearDown() override {
        if (client) {
            await(client->dispose());
        }
    }

    // The name and the environment are the same on each call, so a second call after dispose()
    // finds the files and credentials of the first. This is what the restart tests use as a
    // restart.
    std::unique_ptr<ClientDatabase> openDatabase() {
        return await(openClientDatabase(QStringLiteral("alice"), environment));
    }

    // Clients made before and after a restart share the fixture's one fake clock, so time does not
    // jump between them.
    void makeClient(std::unique_ptr<ClientDatabase> database) {
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        options.clock = clock;
        client = std::make_unique<Client>(QStringLiteral("alice"), std::move(database), options);
    }

    // A held sync request means that the client has dealt with the first answer and is already
    // waiting for the next one, so rooms and store can be checked after this returns. The ASSERT
    // leaves only this helper: on a timeout the calling test goes on and fails at its own checks.
    void initAndSync() {
        await(client->init());
        ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
    }

    // The room has to exist on the server before the first sync, otherwise that sync would not
    // bring it. The result is null when the client does not know the room, so callers assert it
    // before use. The name "Plans" is checked again by the history test.
    std::shared_ptr<Room> joinedRoom() {
        const QString roomId = homeserver.createRoom(alice, {}, QStringLiteral("Plans"));
        initAndSync();
        return client->getRoomById(roomId);
    }

    // Returns once the update has been applied, so a test can read the store on the next line. The
    // room is only the way in: the update itself names the rooms it concerns, and the leave test
    // passes one for a different room.
    void apply(Room &room, SyncUpdate update) { await(room.applySyntheticSyncUpdate(update)); }

    // Reads the box and not the room object, so it shows what a restart would find; an event that
    // is not stored gives nullopt.
    std::optional<QJsonObject> storedEvent(const QString &roomId, const QString &eventId) {
        return await(client->database().eventsBox().get(TupleKey(roomId, eventId)));
    }

    // With an empty name this is the room's main timeline list, newest event first. The name
    // "SENDING" selects the separate list of messages that the server has not confirmed.
    QStringList fragment(const QString &roomId, const QString &name = {}) {
        return idsOf(await(client->database().timelineFragmentsBox().get(TupleKey(roomId, name))));
    }

    // Every key of every box that concerns the room.
    QStringList keysOfRoom(const QString &roomId) {
        ClientDatabase &db = client->database();
        QStringList keys;
        const auto collect = [&](auto &box) {
            for (const QString &key : await(box.getAllKeys())) {
                // Room records are keyed by the bare id, the other boxes by the id, a bar and
                // further parts. Including the bar keeps a room whose id merely begins with the
                // same text out of the result: "!ab" must not collect "!abc|$e1". The box name is
                // put in front so that a failed comparison shows where a key was left behind.
                if (key == roomId || key.startsWith(roomId + QLatin1Char('|'))) {
                    keys.append(box.name() + QLatin1Char(':') + key);
                }
            }
        };
        collect(db.roomsBox());
        collect(db.eventsBox());
        collect(db.timelineFragmentsBox());
        collect(db.preloadRoomStatesBox());
        collect(db.nonPreloadRoomStatesBox());
        collect(db.roomMembersBox());
        collect(db.roomAccountDataBox());
        collect(db.readReceiptsBox());
        return keys;
    }

    // Members are destroyed from the bottom up, so the client with its open database goes first
    // and the directory that holds the files goes last. Keep the client below everything it uses.
    QTemporaryDir dir;
    testing::FakeHomeserver homeserver;
    testing::FakeSession session;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    // Lives as long as the test and not as long as one client, so the credential store survives a
    // restart inside the test.
    ClientDatabaseEnvironment environment;
    std::unique_ptr<Client> client;
};

TEST_F(ClientRoomsTest, FirstSyncFillsRoomsAndStoreAndTheyComeBackAfterARestart) {
    // Two events for each room leave exactly the two messages in the timeline and push the events
    // of the room's creation out of it. The exact comparison of the stored list below depends on
    // this.
    homeserver.setInitialTimelineLimit(2);
    struct Joined {
        QString id;
        QString name;
        QString older;
        QString newer;
    };
    QList<Joined> joined;
    // Grows by one second for each message over all rooms, so no two share a time: Alpha gets 1000
    // and 2000 ms past the start, Beta 3000 and 4000, Gamma 5000 and 6000.
    qint64 ts = 1'700'000'000'000;
    for (const char *name : {"Alpha", "Beta", "Gamma"}) {
        Joined room;
        room.name = QString::fromLatin1(name);
        room.id = homeserver.createRoom(alice, {}, room.name);
        room.older =
            homeserver.sendTextMessage(room.id, alice, QStringLiteral("first"), ts += 1000);
        room.newer = homeserver.sendTextMessage(room.id, alice,
                                                QStringLiteral("second ") + room.name, ts += 1000);
        joined.append(room);
    }
    const QString invited = homeserver.createRoom(bob, {}, QStringLiteral("Invitation"));
    homeserver.invite(invited, bob, alice);

    initAndSync();

    ASSERT_EQ(client->rooms.size(), 4);
    // An invitation is expected ahead of the joined rooms. The order among the joined rooms is not
    // checked here, which is why they are looked up by id.
    EXPECT_EQ(client->rooms[0]->id(), invited);
    EXPECT_EQ(client->rooms[0]->membership(), Membership::invite);
    EXPECT_EQ(client->rooms[0]->name(), "Invitation");
    for (const Joined &room : joined) {
        SCOPED_TRACE(room.name.toStdString());
        const auto held = client->getRoomById(room.id);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->name(), room.name);
        ASSERT_TRUE(held->lastEvent());
        EXPECT_EQ(held->lastEvent()->eventId, room.newer);
        EXPECT_EQ(fragment(room.id), (QStringList{room.newer, room.older}));
    }
    // Three joined rooms and the invitation: an invited room gets a record as well, or it would be
    // gone after the restart.
    EXPECT_EQ(await(client->database().roomsBox().getAllKeys()).size(), 4);

    // The client owns the database, so it has to be shut down and destroyed before the same files
    // are opened again. After init() no sync is waited for: the rooms have to be there from the
    // store alone.
    await(client->dispose());
    client.reset();
    makeClient(openDatabase());
    await(client->init());

    ASSERT_EQ(client->rooms.size(), 4);
    for (const Joined &room : joined) {
        SCOPED_TRACE(room.name.toStdString());
        const auto held = client->getRoomById(room.id);
        ASSERT_TRUE(held);
        EXPECT_EQ(held->membership(), Membership::join);
        EXPECT_EQ(held->name(), room.name);
        ASSERT_TRUE(held->lastEvent());
        // Compares the text and not just the id, because the preview must come back with its
        // content.
        EXPECT_EQ(held->lastEvent()->content.value(QStringLiteral("body")).toString(),
                  QStringLiteral("second ") + room.name);
    }
    const auto invite = client->getRoomById(invited);
    ASSERT_TRUE(invite);
    EXPECT_EQ(invite->membership(), Membership::invite);
    EXPECT_EQ(invite->name(), "Invitation");
}

TEST_F(ClientRoomsTest, ALimitedTimelineWithoutPreviewGetsItFromTheServer) {
    // With room for one event, the timeline holds only the topic change appended last. That gives
    // no preview, and the message before it is cut off, so the client has to ask for it.
    homeserver.setInitialTimelineLimit(1);
    const QString roomId = homeserver.createRoom(alice, {}, QStringLiteral("Quiet"));
    const QString message = homeserver.sendTextMessage(roomId, alice, QStringLiteral("latest"));
    homeserver.appendEvent(roomId, alice, QStringLiteral("m.room.topic"),
                           {{QStringLiteral("topic"), QStringLiteral("t")}}, QString());
    QJsonObject found;
    // Takes the message as the server holds it, so that the scripted page below returns the same
    // event the client would have seen in a timeline.
    for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
        if (event.value(QStringLiteral("event_id")).toString() == message) {
            found = event;
        }
    }
    homeserver.routeAuthed("GET", QStringLiteral("/_matrix/client/v3/rooms/{room}/messages"),
                           [&](const testing::RecordedRequest &, const testing::FakeSession &) {
                               return testing::ScriptedResponse::json(
                                   QJsonObject{{QStringLiteral("chunk"), QJsonArray{found}},
                                               {QStringLiteral("start"), QStringLiteral("t1")}});
                           });
    initAndSync();

    const auto room = client->getRoomById(roomId);
    ASSERT_TRUE(room);
    // The request for the preview is a separate step that may end after the sync. Waiting for the
    // stored record covers both halves, since the loaded event must reach the store as well as the
    // room in memory.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto stored = await(client->database().roomsBox().get(roomId));
        return stored && stored->value(QStringLiteral("last_event"))
                                 .toObject()
                                 .value(QStringLiteral("event_id"))
                                 .toString() == message;
    }));
    ASSERT_TRUE(room->lastEvent());
    EXPECT_EQ(room->lastEvent()->eventId, message);
    const auto requests = homeserver.server().requests(QStringLiteral("/_matrix/client/v3/rooms/"));
    // The prefix matches requests to any path below a room, so this also shows that the preview
    // cost one request and nothing else was asked. It goes backwards and takes one event.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryValue("dir"), "b");
    EXPECT_EQ(requests[0].queryValue("limit"), "1");
}

TEST_F(ClientRoomsTest, EachFragmentListIsWrittenOncePerSyncTransaction) {
    const QString roomId = homeserver.createRoom(alice, {}, QStringLiteral("Busy"));
    for (int i = 0; i < 30; ++i) {
        homeserver.sendTextMessage(roomId, alice, QStringLiteral("m%1").arg(i));
    }
    // Attached before the first sync so that it sees every statement of that transaction. The log
    // yields one entry for each matching statement, so the size below is the number of writes.
    // Writing the list after each event would give at least 30 of them instead of one.
    testing::SqliteStatementLog log;
    log.attach(client->database().database());
    initAndSync();

    EXPECT_EQ(log.parameterCounts(QStringLiteral("INSERT INTO box_timeline_fragments")).size(), 1);
    // One write is only right if it holds everything, so the stored list must be as long as the
    // server's.
    EXPECT_EQ(fragment(roomId).size(), homeserver.roomEvents(roomId).size());
}

TEST_F(ClientRoomsTest, ALargeAnswerIsReadAheadInFewQueriesAndLetsTheEventLoopRun) {
    constexpr int roomCount = 200;
    for (int r = 0; r < roomCount; ++r) {
        const QString roomId = homeserver.createRoom(alice, {}, QStringLiteral("Room %1").arg(r));
        homeserver.sendTextMessage(roomId, alice, QStringLiteral("first"));
        homeserver.sendTextMessage(roomId, alice, QStringLiteral("second"));
    }
    testing::SqliteStatementLog log;
    // Attached before init(), so reads made while the client starts count towards the limit below
    // too.
    log.attach(client->database().database());
    // What a window would see between its own events while the answer is processed.
    QList<qsizetype> roomCountsSeen;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout,
                     [&] { roomCountsSeen.append(client->rooms.size()); });
    // The timer can fire only when the processing gives control back to the event loop. A sample
    // strictly between 0 and 200 therefore proves a pause in the middle of the answer; samples of
    // 0 or 200 could come from before or after it.
    ticks.start(1);
    initAndSync();
    ticks.stop();

    ASSERT_EQ(client->rooms.size(), roomCount);
    EXPECT_TRUE(std::any_of(roomCountsSeen.cbegin(), roomCountsSeen.cend(),
                            [](qsizetype n) { return n > 0 && n < roomCount; }));
    qsizetype reads = 0;
    for (const auto &entry : log.entries()) {
        reads += entry.sql.startsWith(QLatin1String("SELECT")) ? 1 : 0;
    }
    // Reading room by room took three queries for each room.
    EXPECT_LT(reads, roomCount / 4);
    // Spot check on the last room in the list: reading ahead and pausing must not cut its timeline
    // short.
    EXPECT_EQ(fragment(client->rooms.last()->id()).size(),
              homeserver.roomEvents(client->rooms.last()->id()).size());
}

TEST_F(ClientRoomsTest, ALargeAnswerReportsItsProgressInWholePercents) {
    // Must stay well above 102, or one status for each room would pass the limit below as well.
    constexpr int roomCount = 250;
    for (int r = 0; r < roomCount; ++r) {
        const QString roomId = homeserver.createRoom(alice, {}, QStringLiteral("Room %1").arg(r));
        homeserver.sendTextMessage(roomId, alice, QStringLiteral("hello"));
    }
    QList<double> shown;
    const Subscription statuses =
        client->onSyncStatus.listen(client.get(), [&](const SyncStatusUpdate &status) {
            if (status.status == SyncStatus::processing && status.progress) {
                shown.append(*status.progress);
            }
        });
    initAndSync();
    // Listeners are served apart from the sync itself, so the list of values is complete only
    // after the stream reports delivery.
    await(client->onSyncStatus.delivered());

    ASSERT_EQ(client->rooms.size(), roomCount);
    // The line shows whole percents: one status for each room only redrew it. Each percent
    // comes once, and the end of the map.
    EXPECT_LE(shown.size(), 102);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), 1.0);
    // Looks for the first neighbours that do not rise; reaching the end means there are none.
    // Values such as 0.4, 0.4 or 0.5, 0.4 would be found, so both repeats and steps back fail.
    EXPECT_TRUE(std::adjacent_find(shown.cbegin(), shown.cend(),
                                   [](double a, double b) { return b <= a; }) == shown.cend());
}

TEST_F(ClientRoomsTest, EveryEventOfALargeFirstSyncReachesEachListenerAndTheStore) {
    constexpr int roomCount = 40;
    constexpr int eventsPerRoom = 8;
    QStringList roomIds;
    for (int r = 0; r < roomCount; ++r) {
        const QString roomId =
            homeserver.createRoom(alice, {bob}, QStringLiteral("Room %1").arg(r));
        for (int e = 0; e < eventsPerRoom; ++e) {
            // Senders alternate, starting with bob at 0, so the streams are checked for the user's
            // own messages as well as for those of others.
            homeserver.sendTextMessage(roomId, e % 2 ? alice : bob, QStringLiteral("m%1").arg(e));
        }
        roomIds.append(roomId);
    }
    // Two listeners of the timeline on contexts of their own, and one of the updates.
    QObject first;
    QObject second;
    QHash<QString, QStringList> heardFirst;
    QHash<QString, QStringList> heardSecond;
    qsizetype updates = 0;
    const Subscription a = client->onTimelineEvent.listen(
        &first, [&](const Event &event) { heardFirst[event.room->id()].append(event.eventId); });
    const Subscription b = client->onTimelineEvent.listen(
        &second, [&](const Event &event) { heardSecond[event.room->id()].append(event.eventId); });
    const Subscription c =
        client->onEventUpdate.listen(&second, [&](const EventUpdateMarker &) { ++updates; });
    initAndSync();
    // The lists below are compared whole, so delivery has to be finished first.
    await(client->onEventUpdate.delivered());

    ASSERT_EQ(client->rooms.size(), roomCount);
    qsizetype handled = 0;
    for (const QString &roomId : std::as_const(roomIds)) {
        SCOPED_TRACE(roomId.toStdString());
        QStringList sent;
        for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
            sent.append(event.value(QStringLiteral("event_id")).toString());
        }
        // Comparing whole lists checks three things at once: no event is missing, none comes
        // twice, and the order within a room is the server's.
        EXPECT_EQ(heardFirst.value(roomId), sent);
        EXPECT_EQ(heardSecond.value(roomId), sent);
        handled += sent.size();
        // Stored as the server sent them, newest first in the room's list.
        QStringList newestFirst = sent;
        std::reverse(newestFirst.begin(), newestFirst.end());
        EXPECT_EQ(fragment(roomId), newestFirst);
        // The last message of a room has the number 7, so its body must be "m7".
        const std::optional<QJsonObject> last = storedEvent(roomId, sent.last());
        ASSERT_TRUE(last);
        EXPECT_EQ(last->value(QStringLiteral("content")).toObject().value(QStringLiteral("body")),
                  QStringLiteral("m%1").arg(eventsPerRoom - 1));
        // Bob was named when the room was created, so his membership must be stored even though it
        // is not looked up in the room object here.
        EXPECT_TRUE(await(client->database().roomMembersBox().get(TupleKey(roomId, bob))));
    }
    // Each timeline event once, and the room state that came before them.
    EXPECT_GE(updates, handled);

    // After a restart the store gives the same events back.
    await(client->dispose());
    client.reset();
    makeClient(openDatabase());
    await(client->init());
    const std::shared_ptr<Room> room = client->getRoomById(roomIds.last());
    ASSERT_TRUE(room);
    QStringList stored;
    for (const Event &event : await(client->database().getEventList(room.get()))) {
        stored.append(event.eventId);
    }
    QStringList sent;
    for (const QJsonObject &event : homeserver.roomEvents(roomIds.last())) {
        // Built by prepending, since the store lists the newest event first while the server lists
        // the oldest first.
        sent.prepend(event.value(QStringLiteral("event_id")).toString());
    }
    EXPECT_EQ(stored, sent);
}

TEST_F(ClientRoomsTest, AStoredLargeFirstSyncLeavesItsEventsInTheStoreNotInMemory) {
    constexpr int roomCount = 60;
    constexpr int eventsPerRoom = 20;
    // 60 rooms with 20 messages make 1200 events. If the cache limit were raised to that or above,
    // the check on the cache could not fail any more, so the build stops instead.
    static_assert(roomCount * eventsPerRoom > ClientDatabase::eventCacheLimit);
    QStringList newest;
    for (int r = 0; r < roomCount; ++r) {
        const QString roomId = homeserver.createRoom(alice, {}, QStringLiteral("Room %1").arg(r));
        QString last;
        for (int e = 0; e < eventsPerRoom; ++e) {
            last = homeserver.sendTextMessage(roomId, bob, QStringLiteral("m%1").arg(e));
        }
        newest.append(last);
    }
    initAndSync();

    ClientDatabase &db = client->database();
    // Taken before the reads further down, which go through the same boxes and could change what
    // they hold in memory.
    EXPECT_LE(db.eventsBox().cachedValueCount(), ClientDatabase::eventCacheLimit);
    EXPECT_LE(db.timelineFragmentsBox().cachedValueCount(), ClientDatabase::roomCacheLimit);
    ASSERT_EQ(client->rooms.size(), roomCount);
    for (const auto &room : std::as_const(client->rooms)) {
        SCOPED_TRACE(room->name().toStdString());
        ASSERT_TRUE(room->lastEvent());
        // Accepts the newest message of any room; that it belongs to this one follows from the
        // next line, where it is looked up under this room's key.
        EXPECT_TRUE(newest.contains(room->lastEvent()->eventId));
        EXPECT_TRUE(storedEvent(room->id(), room->lastEvent()->eventId));
        EXPECT_EQ(fragment(room->id()).size(), homeserver.roomEvents(room->id()).size());
    }
}

// Follows one message through its three stages. The local copy is stored under its transaction id,
// the send result replaces it under the server's id, and the event from sync then arrives without
// the marker. The transaction id in the unsigned data ties the stages together; without it, the
// local copy would remain beside the server's event.
TEST_F(ClientRoomsTest, LocalEchoStagesLeaveOnlyTheServerEvent) {
    const auto room = joinedRoom();
    ASSERT_TRUE(room);
    const QString txn = QStringLiteral("alice-1-1700000000000");
    const QString serverId = QStringLiteral("$server");
    const qint64 ts = 1'700'000'100'000;

    apply(*room,
          joinedTimeline(
              room->id(),
              {messageJson(txn, ts, {{marker, -1}, {QStringLiteral("transaction_id"), txn}})}));
    // While being sent, the message is listed only under "SENDING", with its transaction id
    // standing in for an event id, and stored with status -1.
    EXPECT_EQ(fragment(room->id(), QStringLiteral("SENDING")), QStringList{txn});
    ASSERT_TRUE(storedEvent(room->id(), txn));
    EXPECT_EQ(storedEvent(room->id(), txn)->value(QStringLiteral("status")).toInt(), -1);

    apply(*room,
          joinedTimeline(
              room->id(),
              {messageJson(serverId, ts, {{marker, 0}, {QStringLiteral("transaction_id"), txn}})}));
    apply(*room,
          joinedTimeline(room->id(),
                         {messageJson(serverId, ts, {{QStringLiteral("transaction_id"), txn}})}));

    EXPECT_FALSE(storedEvent(room->id(), txn));
    ASSERT_TRUE(storedEvent(room->id(), serverId));
    EXPECT_EQ(storedEvent(room->id(), serverId)->value(QStringLiteral("status")).toInt(), 1);
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(fragment(room->id()).value(0), serverId);
    EXPECT_FALSE(fragment(room->id()).contains(txn));
    EXPECT_TRUE(fragment(room->id(), QStringLiteral("SENDING")).isEmpty());

    // A send result that arrives after sync brought the event back changes nothing.
    testing::SqliteStatementLog log;
    // Attached only now, so that it counts the writes of the late result and not those of the
    // stages above. The status has to stay at 1 and must not fall back to 0.
    log.attach(client->database().database());
    apply(*room,
          joinedTimeline(
              room->id(),
              {messageJson(serverId, ts, {{marker, 0}, {QStringLiteral("transaction_id"), txn}})}));
    EXPECT_TRUE(log.parameterCounts(QStringLiteral("INSERT INTO box_events")).isEmpty());
    EXPECT_TRUE(
        log.parameterCounts(QStringLiteral("INSERT INTO box_timeline_fragments")).isEmpty());
    EXPECT_EQ(storedEvent(room->id(), serverId)->value(QStringLiteral("status")).toInt(), 1);
}

TEST_F(ClientRoomsTest, LeavingAKnownRoomForgetsItAndAnUnknownOneWritesNothing) {
    const auto room = joinedRoom();
    ASSERT_TRUE(room);
    const QString roomId = room->id();
    // Makes sure there is something to forget; otherwise the check after leaving would pass on an
    // empty store.
    ASSERT_FALSE(keysOfRoom(roomId).isEmpty());

    const auto leave = [](const QString &id) {
        return syncOfRooms({}, QJsonObject{{id, QJsonObject{}}});
    };
    testing::SqliteStatementLog log;
    log.attach(client->database().database());
    // Goes in through the known room but names another one. Leaving a room without records must
    // cause neither writes nor deletes, and the prefixes in the log cover the tables of all boxes.
    apply(*room, leave(QStringLiteral("!unknown:localhost")));
    EXPECT_TRUE(log.parameterCounts(QStringLiteral("INSERT")).isEmpty());
    EXPECT_TRUE(log.parameterCounts(QStringLiteral("DELETE")).isEmpty());

    const QString sendingKey = TupleKey(roomId, QStringLiteral("SENDING"));
    // Plants a send that failed before the room was left. It is the one entry that leaving has to
    // spare, while the room record, events, state, members, account data and receipts go.
    await(client->database().timelineFragmentsBox().put(sendingKey, QJsonArray{"txn-failed"}));
    apply(*room, leave(roomId));
    // The client has let go of the room, but the shared pointer of this test keeps the object
    // itself alive.
    EXPECT_FALSE(client->getRoomById(roomId));
    // A failed send stays until it is resent or cancelled.
    EXPECT_EQ(keysOfRoom(roomId),
              QStringList{QStringLiteral("box_timeline_fragments:") + sendingKey});
}

TEST_F(ClientRoomsTest, StoredEventListGivesSendingEventsFirstThenTheTimelinePage) {
    ClientDatabase &db = client->database();
    const QString roomId = QStringLiteral("!list:localhost");
    // Made by hand and not added to the client's rooms. The client is never started here, so the
    // boxes contain just what this test puts in.
    Room room(client.get(), roomId);
    QJsonArray timeline;
    for (int i = 0; i < 25; ++i) {
        const QString id = QStringLiteral("$e%1").arg(i);
        timeline.append(id);
        await(db.eventsBox().put(TupleKey(roomId, id), messageJson(id, 1000 + i)));
    }
    // An id in the list without a stored event. It moves the later ones by one place: index 3 is
    // now "$missing", index 4 is "$e3" and index 20 is "$e19", and the list has 26 entries.
    timeline.insert(3, QStringLiteral("$missing"));
    await(db.eventsBox().put(TupleKey(roomId, QStringLiteral("txn")),
                             messageJson(QStringLiteral("txn"), 5000, {{marker, -1}})));
    await(db.timelineFragmentsBox().put(TupleKey(roomId, QString()), timeline));
    await(db.timelineFragmentsBox().put(TupleKey(roomId, QStringLiteral("SENDING")),
                                        QJsonArray{QStringLiteral("txn")}));
    // `start` and `limit` count places in the stored timeline list, not events returned; without a
    // limit the page runs to the end. Limit 5 covers "$e0" to "$e2", "$missing" and "$e3", so four
    // events come back, and the message being sent is added on top without using up the limit. A
    // start above 0 leaves that message out, or it would appear again on each page.
    struct Case {
        const char *name;
        int start;
        bool onlySending;
        std::optional<int> limit;
        QStringList expected;
    };
    const Case cases[] = {
        {"first page", 0, false, 3, {"txn", "$e0", "$e1", "$e2"}},
        {"missing ids are skipped", 0, false, 5, {"txn", "$e0", "$e1", "$e2", "$e3"}},
        {"later page has no sending events",
         20,
         false,
         std::nullopt,
         {"$e19", "$e20", "$e21", "$e22", "$e23", "$e24"}},
        {"only sending", 0, true, std::nullopt, {"txn"}},
        {"beyond the end", 40, false, 10, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList ids;
        for (const Event &event : await(db.getEventList(&room, c.start, c.onlySending, c.limit))) {
            ids.append(event.eventId);
        }
        EXPECT_EQ(ids, c.expected);
    }
    EXPECT_EQ(await(db.getEventIdList(&room)).size(), 26);
}

TEST_F(ClientRoomsTest, AnEncryptionChangeIsDroppedAndARedactionRewritesTheStoredEvent) {
    const auto room = joinedRoom();
    ASSERT_TRUE(room);
    const qint64 ts = 1'700'000'200'000;
    // Builds a state event: the empty string at the end is its state key, and both calls use the
    // same key, so the second would replace the first if it were accepted.
    const auto encryption = [&](const QString &eventId, const QString &algorithm) {
        return testing::roomEventJson(QStringLiteral("m.room.encryption"), eventId, alice, ts,
                                      QJsonObject{{QStringLiteral("algorithm"), algorithm}},
                                      QString());
    };
    apply(*room, joinedTimeline(room->id(), {encryption(QStringLiteral("$enc1"),
                                                        QStringLiteral("m.megolm.v1.aes-sha2"))}));
    ASSERT_EQ(room->encryptionAlgorithm(), QStringLiteral("m.megolm.v1.aes-sha2"));

    // Once a room is encrypted, a different algorithm must not take effect. The event is dropped
    // as a whole: the room keeps its algorithm, the event is not stored, and the state record
    // still names "$enc1".
    apply(*room, joinedTimeline(room->id(), {encryption(QStringLiteral("$enc2"),
                                                        QStringLiteral("org.example.weak"))}));
    EXPECT_EQ(room->encryptionAlgorithm(), QStringLiteral("m.megolm.v1.aes-sha2"));
    EXPECT_FALSE(storedEvent(room->id(), QStringLiteral("$enc2")));
    const auto state = await(client->database().preloadRoomStatesBox().get(
        TupleKey(room->id(), QStringLiteral("m.room.encryption"), QString())));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->value(QStringLiteral("event_id")).toString(), "$enc1");

    apply(*room, joinedTimeline(room->id(), {messageJson(QStringLiteral("$msg"), ts + 1)}));
    QJsonObject redaction = testing::roomEventJson(QStringLiteral("m.room.redaction"),
                                                   QStringLiteral("$redaction"), bob, ts + 2, {});
    // The target is named at the top level of the event and not inside its content.
    redaction.insert(QStringLiteral("redacts"), QStringLiteral("$msg"));
    apply(*room, joinedTimeline(room->id(), {redaction}));
    const auto redacted = storedEvent(room->id(), QStringLiteral("$msg"));
    ASSERT_TRUE(redacted);
    // The message stays stored under its own id. Its content is emptied, and the redaction event
    // is kept in its unsigned data, so a reader can still tell what removed it.
    EXPECT_EQ(redacted->value(QStringLiteral("content")).toObject(), QJsonObject());
    EXPECT_EQ(redacted->value(QStringLiteral("unsigned"))
                  .toObject()
                  .value(QStringLiteral("redacted_because"))
                  .toObject()
                  .value(QStringLiteral("event_id"))
                  .toString(),
              "$redaction");
}

TEST_F(ClientRoomsTest, AForgottenSendOlderThanTheSendTimeoutIsReportedAsFailed) {
    const auto room = joinedRoom();
    ASSERT_TRUE(room);
    room->setLastEvent(Event(QJsonObject{}, QStringLiteral("m.room.message"), QStringLiteral("$p"),
                             alice, clock->now(), room.get()));
    // Taken from the client's options so the cases stay on the border when the setting changes.
    // The limit itself does not count as too old: an age equal to the timeout is left alone, one
    // millisecond more is reported.
    const qint64 timeout = client->options().sendTimeout.count();
    // Read once from the fake clock, which this test does not move on, so the ages in the table
    // are exact.
    const qint64 now = clock->now().toMSecsSinceEpoch();
    struct Case {
        const char *name;
        QString transactionId;
        qint64 age;
        bool running;
        std::optional<int> storedStatus;
    };
    const Case cases[] = {
        {"exactly the timeout", QStringLiteral("txn-exact"), timeout, false, std::nullopt},
        {"send still running", QStringLiteral("txn-running"), timeout + 5000, true, std::nullopt},
        {"older than the timeout", QStringLiteral("txn-old"), timeout + 1, false, -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.running) {
            // A transaction listed here is one the room is still working on, so it must not be
            // called failed however old it is.
            testing::RoomTestAccess::sendingTransactionIds(*room).append(c.transactionId);
        }
        int syncs = 0;
        auto subscription =
            client->onSync.listen(client.get(), [&](const SyncUpdate &) { ++syncs; });
        QJsonObject json = messageJson(c.transactionId, now - c.age,
                                       {{QStringLiteral("transaction_id"), c.transactionId}});
        json.insert(QStringLiteral("status"), -1);
        // Reading a stored event in the sending state is what starts the check. The returned event
        // still says sending; the failure comes afterwards as a sync update of its own, which is
        // why the syncs are counted.
        const Event echo = Event::fromJson(json, room.get());
        EXPECT_EQ(echo.status, EventStatus::sending);
        // Waits long where a change is expected and briefly where nothing should happen. The
        // result is ignored because the checks below decide: status -2 and one sync for the old
        // send, no record and no sync for the others.
        processEventsUntil([&] { return syncs > 0; }, c.storedStatus ? 5000 : 50);
        const auto stored = storedEvent(room->id(), c.transactionId);
        EXPECT_EQ(stored ? std::optional(stored->value(QStringLiteral("status")).toInt())
                         : std::nullopt,
                  c.storedStatus);
        EXPECT_EQ(syncs, c.storedStatus ? 1 : 0);
    }
    // The failed send is kept in the list of unsent messages, and the other two cases have left
    // nothing there.
    EXPECT_EQ(fragment(room->id(), QStringLiteral("SENDING")), QStringList{"txn-old"});
}

TEST_F(ClientRoomsTest, NotificationsFollowThePushRulesForOthersMessagesInUnreadRooms) {
    const auto room = joinedRoom();
    ASSERT_TRUE(room);
    // The one rule in these tests: an event of type m.room.message asks for a notification. It has
    // to reach the client as account data before the messages, since they are judged by the rules
    // known at that time.
    const QJsonObject messageRule{
        {QStringLiteral("rule_id"), QStringLiteral(".m.rule.message")},
        {QStringLiteral("default"), true},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("conditions"),
         QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("event_match")},
                                {QStringLiteral("key"), QStringLiteral("type")},
                                {QStringLiteral("pattern"), QStringLiteral("m.room.message")}}}},
        {QStringLiteral("actions"), QJsonArray{QStringLiteral("notify")}}};
    const QJsonObject pushRules = testing::basicEventJson(
        QStringLiteral("m.push_rules"),
        QJsonObject{{QStringLiteral("global"),
                     QJsonObject{{QStringLiteral("underride"), QJsonArray{messageRule}}}}});
    apply(*room, SyncUpdate::fromJson(QJsonObject{
                     {QStringLiteral("next_batch"), QString()},
                     {QStringLiteral("account_data"), testing::eventList(QJsonArray{pushRules})}}));

    struct Case {
        const char *name;
        QString sender;
        int unread;
        bool notified;
    };
    // The second and third cases each differ from the first in one value, so each shows that the
    // sender or the unread count alone is enough to keep a notification back.
    const Case cases[] = {
        {"someone else, unread", bob, 1, true},
        {"own message", alice, 1, false},
        {"nothing unread", bob, 0, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QString> notified;
        auto subscription = client->onNotification.listen(
            client.get(), [&](const Event &event) { notified.append(event.eventId); });
        // Gives each message its own id and a later time, such as "$n1" and "$n2", so none is
        // taken for one that is already known.
        ++n;
        const QJsonObject message = testing::messageJson(QStringLiteral("$n%1").arg(n), c.sender,
                                                         1'700'000'300'000 + n, "hello");
        const QJsonObject joined{{QStringLiteral("timeline"), testing::eventList({message})},
                                 {QStringLiteral("unread_notifications"),
                                  QJsonObject{{QStringLiteral("notification_count"), c.unread}}}};
        apply(*room, syncOfRooms(QJsonObject{{room->id(), joined}}));
        // Notifications arrive after the update was applied. A case that expects none can only
        // watch for a short while that nothing comes.
        processEventsUntil([&] { return !notified.isEmpty(); }, c.notified ? 5000 : 50);
        EXPECT_EQ(notified, c.notified ? QList<QString>{message.value("event_id").toString()}
                                       : QList<QString>());
    }
}

TEST_F(ClientRoomsTest, HistoryGoesToTheEndAndNeverOverwritesNewerState) {
    const auto room = joinedRoom();
    ASSERT_TRUE(room);
    apply(*room, joinedTimeline(room->id(), {messageJson(QStringLiteral("$live"), 2'000'000)}));
    const QJsonObject oldName = testing::roomEventJson(
        QStringLiteral("m.room.name"), QStringLiteral("$oldname"), alice, 1,
        QJsonObject{{QStringLiteral("name"), QStringLiteral("Ancient")}}, QString());
    const QJsonObject oldTopic = testing::roomEventJson(
        QStringLiteral("m.room.topic"), QStringLiteral("$oldtopic"), alice, 2,
        QJsonObject{{QStringLiteral("topic"), QStringLiteral("t")}}, QString());
    // An older page with one state event in its timeline and another in its state section, so both
    // ways by which history could reach the current state are covered.
    const SyncUpdate page = joinedTimeline(
        room->id(), {messageJson(QStringLiteral("$old"), 1'000), oldTopic}, {oldName});
    // Calls handleSync() directly because the direction has to be given: b marks the page as
    // history. The caller supplies the transaction, and the page outlives it since the whole call
    // is awaited here.
    await(client->database().transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
        co_await client->handleSync(page, Direction::b, &t);
    }));

    // The page says "Ancient", but the name from the room's creation is newer and has to stay.
    EXPECT_EQ(room->name(), "Plans");
    const QStringList ids = fragment(room->id());
    ASSERT_GE(ids.size(), 3);
    EXPECT_EQ(ids.first(), "$live");
    // The page is added behind what is already listed and keeps its own order. The live event
    // therefore stays in front, and the preview of the room does not change.
    EXPECT_EQ(ids.mid(ids.size() - 2), (QStringList{"$old", "$oldtopic"}));
    // The room had no topic, yet the old one is not stored as state: history must not even fill a
    // gap, as it cannot tell whether the topic was changed since.
    EXPECT_FALSE(await(client->database().nonPreloadRoomStatesBox().get(
        TupleKey(room->id(), QStringLiteral("m.room.topic"), QString()))));
    EXPECT_EQ(room->lastEvent()->eventId, "$live");
}

TEST_F(ClientRoomsTest, AMemberChangeMarksTheCachedProfileOutdatedEvenWhenItNoLongerReads) {
    const auto room = joinedRoom();
    ASSERT_TRUE(room);
    struct Case {
        const char *name;
        QString user;
        QJsonObject profile;
    };
    // Two stored profiles, the second without a display name and with other values. The name of
    // that case says that it no longer reads as a profile, so marking it must work on the stored
    // JSON.
    const Case cases[] = {
        {"readable",
         bob,
         {{QStringLiteral("displayname"), QStringLiteral("Bob")},
          {QStringLiteral("outdated"), false},
          {QStringLiteral("updated"), 1'700'000'000'001LL}}},
        {"unreadable",
         QStringLiteral("@carol:localhost"),
         {{QStringLiteral("avatar_url"), QStringLiteral("https://example.com/c.png")},
          {QStringLiteral("outdated"), false},
          {QStringLiteral("updated"), 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        await(client->database().userProfilesBox().put(c.user, c.profile));
        // The user is both the sender and the state key, so this is a change that users make to
        // their own membership. Only the state key says whose profile is concerned.
        const QJsonObject member = testing::roomEventJson(
            QStringLiteral("m.room.member"), QStringLiteral("$m-") + c.user, c.user, 10,
            testing::memberContent(QStringLiteral("join")), c.user);
        apply(*room, joinedTimeline(room->id(), {member}));
        // The expected record is the old one with a single value changed, so the comparison also
        // fails if marking it drops or rewrites other fields.
        QJsonObject expected = c.profile;
        expected.insert(QStringLiteral("outdated"), true);
        EXPECT_EQ(await(client->database().userProfilesBox().get(c.user)), expected);
    }
}

TEST_F(ClientRoomsTest, APlaceholderMemberStartsOneLookupAndTheFoundMemberIsKept) {
    const auto room = joinedRoom();
    ASSERT_TRUE(room);
    const QString dave = QStringLiteral("@dave:localhost");
    // Keeps the server's answers back, so that the later calls for the same user are made while
    // the first lookup is still open. With an immediate answer they might find the member already
    // known.
    QList<testing::Responder> held;
    homeserver.routeAuthedDeferred(
        "GET", QStringLiteral("/_matrix/client/v3/rooms/{room}/state/m.room.member/{user}"),
        [&](const testing::RecordedRequest &, const testing::FakeSession &,
            testing::Responder responder) { held.append(std::move(responder)); });
    // Counts requests for any state of this room, so a lookup for another user would show up as
    // well.
    const auto lookups = [&] {
        return homeserver.server()
            .requests(QStringLiteral("/_matrix/client/v3/rooms/") + room->id() +
                      QStringLiteral("/state/"))
            .size();
    };

    // Without the form of a user id there is nothing to ask the server for. A placeholder is still
    // returned, but it adds no request: the count below stays at the one made for dave.
    const RoomMember notAnId = room->memberOrPlaceholder(QStringLiteral("dave"));
    EXPECT_EQ(notAnId.membership(), Membership::join);
    for (int i = 0; i < 3; ++i) {
        const RoomMember placeholder = room->memberOrPlaceholder(dave);
        EXPECT_EQ(placeholder.rawDisplayName(), std::nullopt);
    }
    ASSERT_TRUE(processEventsUntil([&] { return held.size() == 1; }));
    // Lets the event loop run a little longer, so that a second lookup would have had time to
    // reach the server.
    processEventsUntil([] { return false; }, 30);
    EXPECT_EQ(lookups(), 1);

    held.first().respond(testing::ScriptedResponse::json(
        QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")},
                    {QStringLiteral("displayname"), QStringLiteral("Dave")}}));
    ASSERT_TRUE(processEventsUntil([&] { return room->stateEvent("m.room.member", dave); }));
    // Now the real member is returned with its name. As it is known, this call must not start
    // another lookup, which the last count confirms.
    EXPECT_EQ(room->memberOrPlaceholder(dave).rawDisplayName(), QStringLiteral("Dave"));
    // The finished lookup must also be taken off the room's own record of running ones.
    EXPECT_TRUE(
        processEventsUntil([&] { return testing::RoomTestAccess::memberLookupsDone(*room); }));
    EXPECT_EQ(lookups(), 1);
}

// A start reads every stored room, its state and receipts once; the store's pages it read
// then leave memory, and the rooms show what was stored all the same.
TEST_F(ClientRoomsTest, AStartLetsGoOfTheStorePagesItReadForTheRoomList) {
    QStringList names;
    QStringList ids;
    for (int i = 0; i < 40; ++i) {
        // The 200 extra characters make the room records large enough for the pages that hold them
        // to show up in the measurement below.
        names.append(QStringLiteral("Stored room %1 ").arg(i) + QString(200, QLatin1Char('x')));
        ids.append(homeserver.createRoom(alice, {bob}, names.last()));
    }
    initAndSync();
    await(client->dispose());
    client.reset();
    makeClient(openDatabase());
    ClientInitParameters parameters;
    // Without a sync, the pages in memory come from the start alone, and the names and states
    // checked below can only come from the store.
    parameters.startSync = false;

    await(client->init(parameters));

    ASSERT_TRUE(client->startupLoads() && client->startupLoads()->done());
    ASSERT_EQ(client->rooms.size(), ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const std::shared_ptr<Room> room = client->getRoomById(ids.at(i));
        ASSERT_TRUE(room) << ids.at(i).toStdString();
        EXPECT_EQ(room->name(), names.at(i));
        ASSERT_TRUE(room->stateEvent(eventType::roomCreate));
        EXPECT_EQ(room->stateEvent(eventType::roomCreate)->sender(), alice);
    }
    SqliteDatabase &database = client->database().collection().database();
    const auto cached = [&] {
        return await(database.run([](SqliteConnection &c) { return c.cachedPageBytes(); }));
    };
    // Measured before anything else is read from these boxes. The two full reads then bring their
    // pages back in, so the second value must be higher. If the start had kept the pages, both
    // would be about the same.
    const qint64 afterStart = cached();
    (void)await(client->database().preloadRoomStatesBox().getAllValues());
    (void)await(client->database().roomsBox().getAllValues());
    EXPECT_LT(afterStart, cached()) << "the room list's pages are held after the start";
}

TEST_F(ClientRoomsTest, ADamagedRoomRecordIsSkippedAndTheOthersLoad) {
    ClientDatabase &db = client->database();
    const QJsonObject good{{QStringLiteral("id"), QStringLiteral("!good:localhost")},
                           {QStringLiteral("membership"), QStringLiteral("join")},
                           {QStringLiteral("highlight_count"), 0},
                           {QStringLiteral("notification_count"), 0},
                           {QStringLiteral("prev_batch"), QJsonValue()},
                           {QStringLiteral("summary"), QJsonObject{}},
                           {QStringLiteral("last_event"), QJsonValue()}};
    QJsonObject damaged = good;
    damaged.insert(QStringLiteral("id"), QStringLiteral("!damaged:localhost"));
    // Text where a number belongs, which makes this one record unreadable while its key and its id
    // stay intact.
    damaged.insert(QStringLiteral("notification_count"), QStringLiteral("many"));
    QJsonObject other = good;
    other.insert(QStringLiteral("id"), QStringLiteral("!other:localhost"));
    await(db.roomsBox().put(QStringLiteral("!good:localhost"), good));
    await(db.roomsBox().put(QStringLiteral("!damaged:localhost"), damaged));
    await(db.roomsBox().put(QStringLiteral("!other:localhost"), other));
    // The log is shared by the whole process, so entries from the setup are removed before the
    // load under test.
    Logger::instance().entries.clear();

    // Called without init(), so only the loading of the stored list runs and no sync can repair
    // the record first.
    await(client->loadRoomList());

    QStringList ids;
    for (const auto &room : client->rooms) {
        ids.append(room->id());
    }
    // The order of the list is not part of this test, so it is made fixed for the comparison.
    ids.sort();
    EXPECT_EQ(ids,
              (QStringList{QStringLiteral("!good:localhost"), QStringLiteral("!other:localhost")}));
    bool logged = false;
    for (const LogEvent &entry : Logger::instance().entries) {
        // The entry has to name the room, or nobody could tell which record was skipped.
        logged |= entry.level == LogLevel::error && entry.message.contains("!damaged:localhost");
    }
    EXPECT_TRUE(logged);

    // The next sync that mentions the room writes a readable record again.
    const SyncUpdate update =
        syncOfRooms(QJsonObject{{QStringLiteral("!damaged:localhost"), QJsonObject{}}});
    // No direction is given, since this is an ordinary sync and not a page of history. The room is
    // unknown to the client at this point because its record was skipped.
    await(db.transaction([&](StoreTransaction &t) -> QCoro::Task<void> {
        co_await client->handleSync(update, std::nullopt, &t);
    }));
    const auto record = await(db.roomsBox().get(QStringLiteral("!damaged:localhost")));
    ASSERT_TRUE(record);
    // Reading the record back with the function used for stored rooms is the actual check; the
    // damaged count must be gone for that to work.
    EXPECT_EQ(Room::fromJson(*record, client.get())->id(), "!damaged:localhost");
}

TEST_F(ClientRoomsTest, AStoredStateEventOfAnUnknownRoomIsLoggedByItsKeyOnly) {
    ClientDatabase &db = client->database();
    const QJsonObject state{
        {QStringLiteral("type"), QStringLiteral("m.room.topic")},
        {QStringLiteral("state_key"), QString()},
        {QStringLiteral("sender"), QStringLiteral("@bob:localhost")},
        {QStringLiteral("event_id"), QStringLiteral("$topic")},
        {QStringLiteral("content"),
         QJsonObject{{QStringLiteral("topic"), QStringLiteral("private words")}}}};
    // There is no room record for this id, so the state has no room it could be given to when the
    // list is loaded.
    await(db.preloadRoomStatesBox().put(
        TupleKey(QStringLiteral("!gone:localhost"), QStringLiteral("m.room.topic"), QString()),
        state));
    Logger::instance().entries.clear();

    await(client->loadRoomList());

    int warned = 0;
    for (const LogEvent &entry : Logger::instance().entries) {
        // Checked for entries of every level, because the content of a stored event may be
        // private. The key is enough to find the record.
        EXPECT_FALSE(entry.text().contains(QStringLiteral("private words")))
            << entry.text().toStdString();
        warned += entry.level == LogLevel::warning &&
                  entry.text().contains(QStringLiteral("!gone:localhost"));
    }
    // Exactly one: the record must not be passed over in silence, nor be reported twice.
    EXPECT_EQ(warned, 1);
}

// The call list takes the call signalling and membership types of the protocol, its drafts
// and the client library's own, and redactions; the app's call history types (the ring
// notification, the summary, the decline) are not call signalling.
TEST(CallEventTypeTest, MatchesTheSignallingTypesAtTheStartOnly) {
    // The types in the lower half show the borders. A call type after other text does not count,
    // capital letters do not match, and an empty type is no call event.
    const struct {
        const char *type;
        bool call;
    } cases[] = {
        {"m.call.invite", true},
        {"m.call.hangup", true},
        {"org.matrix.call.sdp_stream_metadata_changed", true},
        {"org.matrix.msc3401.call.member", true},
        {"com.tamrisk.call.member", true},
        {"m.room.redaction", true},
        {"m.room.message", false},
        {"m.room.encrypted", false},
        {"org.matrix.msc4075.rtc.notification", false},
        {"com.zavivari.call.summary", false},
        {"com.zavivari.call.decline", false},
        {"x.m.call.invite", false},
        {"M.CALL.INVITE", false},
        {"", false},
    };
    for (const auto &c : cases) {
        // The type is printed with a failure, as this loop sets no trace to tell the cases apart.
        EXPECT_EQ(isCallEventType(QString::fromLatin1(c.type)), c.call) << c.type;
    }
}

} // namespace
} // namespace zv
