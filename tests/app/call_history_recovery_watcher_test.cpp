/*
 * Checks that calls missed while the app was away are put into the call history from the rooms'
 * timelines. The fixture writes a ring to the fake homeserver, signs Alice in and gives the
 * watcher a clock, a history lookup and an event callback. The watcher reads rooms, passes their
 * call events to the callback, updates the history and signals a room once its read is over. The
 * tests wait for those signals and count them, which shows which rooms were read and how often.
 */
#include "app/call_history_recovery_watcher.h"
#include "calls/call_history_store.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "services/settings_store.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

// Bob rang Alice in their direct chat while her app was not running.
class CallHistoryRecoveryWatcherTest : public SignedInRoomFixture {
protected:
    // The ring and the message are on the homeserver before the client signs in, so the client
    // meets them as past events and not as live ones.
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        directId = homeserver.createDirectChat(alice, bob);
        // Two minutes ago, with a lifetime of 30000 ms: the ring ended 90 seconds before the test
        // starts, so without an answer it can only be a missed call.
        ringAt = clock->now().addSecs(-120);
        ringId = homeserver.appendEvent(
            directId, bob, QStringLiteral("org.matrix.msc4075.rtc.notification"),
            {{"notification_type", "ring"},
             {"sender_ts", ringAt.toMSecsSinceEpoch()},
             {"lifetime", 30000},
             {"m.mentions", QJsonObject{{"user_ids", QJsonArray{alice}}}},
             {"m.call.intent", "video"}},
            std::nullopt, ringAt.toMSecsSinceEpoch());
        // This goes to the other room, which has no call event and serves as the contrast to the
        // direct chat.
        homeserver.sendTextMessage(roomId, bob, QStringLiteral("See you at ten"));
        if (homeserverHoldsFirstSync) {
            // Signed in, its initial sync asked for and not yet answered.
            homeserver.setSyncAnswersHeld(true);
            signInWithoutSync();
        } else {
            initAndSync();
        }
        ASSERT_TRUE(dir.isValid());
        settings = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        history = std::make_unique<CallHistoryStore>(*settings, alice);
        // The fixture's own pointer keeps ownership of the client. The empty deleter lets the
        // watcher take a shared pointer without the client being deleted twice.
        shared = std::shared_ptr<Client>(client.get(), [](Client *) {});
        CallHistoryRecoveryWatcher::Environment environment;
        environment.clock = clock;
        // Null for another user: there is a history for Alice alone.
        environment.historyOf = [this](const QString &userId) {
            return userId == alice ? history.get() : nullptr;
        };
        environment.onCallEvent = [this](Client &, const Event &event) {
            seen.insert(event.eventId);
        };
        watcher = std::make_unique<CallHistoryRecoveryWatcher>(std::move(environment));
        QObject::connect(watcher.get(), &CallHistoryRecoveryWatcher::recovered,
                         [this](const QString &id) { recovered.append(id); });
    }

    // The order matters. A read still running uses the history, so it is waited for first; then
    // the watcher goes before the history it points to, and the history before the settings it was
    // built on. A direct chat the client does not know has no read to wait for.
    void TearDown() override {
        // Every run ends before the test does.
        EXPECT_TRUE(processEventsUntil([&] {
            const std::shared_ptr<Room> direct = client->getRoomById(directId);
            return !direct || !watcher->isRecovering(*direct);
        }));
        watcher.reset();
        history.reset();
        settings.reset();
        SignedInRoomFixture::TearDown();
    }

    // Signs in while the homeserver holds back its sync answers. Waiting for the first sync here
    // would never end, so init is told not to; the wait that follows makes sure that the request
    // has reached the homeserver.
    void signInWithoutSync() {
        ClientInitParameters parameters;
        parameters.token = session.accessToken;
        parameters.homeserver = homeserver.baseUrl();
        parameters.userId = session.userId;
        parameters.deviceId = session.deviceId;
        parameters.waitForFirstSync = false;
        await(client->init(parameters));
        ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
    }

    // Read in SetUp, so a derived fixture has to set it before calling the base method.
    bool homeserverHoldsFirstSync = false;
    QTemporaryDir dir;
    QString directId;
    QString ringId;
    QDateTime ringAt;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<CallHistoryStore> history;
    std::shared_ptr<Client> shared;
    std::unique_ptr<CallHistoryRecoveryWatcher> watcher;
    QSet<QString> seen;
    // Gets one id for each signal, repeats included, so the count of an id is the number of
    // finished reads of that room.
    QStringList recovered;
};

TEST_F(CallHistoryRecoveryWatcherTest, TheRoomsAreReadOnceLoadedAndAgainAfterASyncWithACallEvent) {
    watcher->watch(shared);
    // The repeated call must not start another read; the count below checks it.
    watcher->watch(shared);
    ASSERT_TRUE(processEventsUntil([&] { return history->entries().size() == 1; }));
    CallHistoryEntry row = history->entries().first();
    EXPECT_EQ(row.roomId, directId);
    EXPECT_EQ(row.direction, CallDirection::missed);
    EXPECT_TRUE(row.video);
    EXPECT_EQ(row.startedAt, ringAt);
    EXPECT_TRUE(seen.contains(ringId)) << "the live rings read the events too";
    // Both rooms are read here, with or without a call event, because the client had already
    // synced when the watching began.
    ASSERT_TRUE(processEventsUntil(
        [&] { return recovered.contains(roomId) && recovered.contains(directId); }));
    EXPECT_EQ(recovered.count(directId), 1) << "watching twice reads once";

    // Bob's summary: Alice answered on her other device.
    homeserver.appendEvent(
        directId, bob, QStringLiteral("com.zavivari.call.summary"),
        {{"answered", true},
         {"duration_ms", 61500},
         {"group", false},
         {"m.relates_to", QJsonObject{{"rel_type", "m.reference"}, {"event_id", ringId}}}});
    // The clock is the test's own, so the pause between syncs passes only when the test advances
    // it.
    client->setBackgroundSync(true);
    clock->advance(Client::syncThrottle);
    // The summary refers to the ring's event id, so it must turn the missed row into an incoming
    // one. A second row would fail the size check.
    ASSERT_TRUE(processEventsUntil([&] {
        return history->entries().size() == 1 &&
               history->entries().first().direction == CallDirection::incoming;
    }));
    // 61500 ms is cut to 61 whole seconds, not rounded up to 62.
    EXPECT_EQ(history->entries().first().duration, std::chrono::seconds(61));
    // The read that wrote the row is over once it is counted.
    ASSERT_TRUE(processEventsUntil([&] { return recovered.count(directId) == 2; }));
    // A plain message reads no room again.
    const int runs = int(recovered.size());
    homeserver.sendTextMessage(directId, bob, QStringLiteral("hi"));
    clock->advance(Client::syncThrottle);
    // Waits until the message has arrived; comparing the count earlier would prove nothing about
    // the sync that brought it.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<Event> &last = client->getRoomById(directId)->lastEvent();
        return last && last->content.value(QStringLiteral("body")).toString() == "hi";
    }));
    EXPECT_EQ(recovered.size(), runs);
}

// Alice signs in on a new device: the watcher follows her account from its first sync on.
class CallHistoryFirstSignInTest : public CallHistoryRecoveryWatcherTest {
protected:
    void SetUp() override {
        homeserverHoldsFirstSync = true;
        CallHistoryRecoveryWatcherTest::SetUp();
    }
};

TEST_F(CallHistoryFirstSignInTest, TheInitialSyncReadsOnlyTheRoomsItBroughtACallEventIn) {
    // No sync has been answered yet, so the watcher starts before the client knows its rooms.
    ASSERT_FALSE(client->prevBatch());
    watcher->watch(shared);
    // Releases the held answer only after watching has begun, so that the watcher sees the initial
    // sync itself.
    homeserver.setSyncAnswersHeld(false);
    ASSERT_TRUE(processEventsUntil([&] { return history->entries().size() == 1; }));
    EXPECT_EQ(history->entries().first().roomId, directId);
    EXPECT_EQ(history->entries().first().direction, CallDirection::missed);
    EXPECT_TRUE(seen.contains(ringId));
    ASSERT_TRUE(processEventsUntil([&] { return recovered.contains(directId); }));
    EXPECT_EQ(recovered.count(directId), 1);

    // Bob's summary, a sync later: the direct chat is read again, and by then any read of
    // every room the first answer might have started is long over.
    homeserver.appendEvent(
        directId, bob, QStringLiteral("com.zavivari.call.summary"),
        {{"answered", false},
         {"group", false},
         {"m.relates_to", QJsonObject{{"rel_type", "m.reference"}, {"event_id", ringId}}}});
    client->setBackgroundSync(true);
    clock->advance(Client::syncThrottle);
    ASSERT_TRUE(processEventsUntil([&] { return recovered.count(directId) == 2; }));
    // The chat of plain messages has nothing about a call: its timeline was never opened.
    EXPECT_FALSE(recovered.contains(roomId));
    // The summary says the call was not answered, and it belongs to the same ring, so there is
    // still one row.
    EXPECT_EQ(history->entries().size(), 1);
}

TEST_F(CallHistoryRecoveryWatcherTest, ASecondRequestWhileARoomIsReadIsDropped) {
    const std::shared_ptr<Room> direct = client->getRoomById(directId);
    // Started without being awaited, so that the second request can be made while the first is
    // still under way.
    runDetached(watcher->recoverRoom(direct));
    // Opening the timeline waits for the store.
    ASSERT_TRUE(watcher->isRecovering(*direct));
    runDetached(watcher->recoverRoom(direct));
    ASSERT_TRUE(processEventsUntil([&] { return !watcher->isRecovering(*direct); }));
    // The dropped request gives neither a second signal nor a second row.
    EXPECT_EQ(recovered.count(directId), 1);
    EXPECT_EQ(history->entries().size(), 1);
}

} // namespace
} // namespace zv
