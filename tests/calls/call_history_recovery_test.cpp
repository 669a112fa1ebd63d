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
using namespace std::chrono_literals;

const QString sessionId = QStringLiteral("call-1");
const QString ringType = QStringLiteral("org.matrix.msc4075.rtc.notification");
const QString summaryType = QStringLiteral("com.zavivari.call.summary");
const QString declineType = QStringLiteral("com.zavivari.call.decline");

// A ring of the test: Bob's, to Alice, unless changed.
struct Ring {
    QString id = QStringLiteral("$ring");
    QString sender = bob;
    QJsonObject mentions = QJsonObject{{"user_ids", QJsonArray{alice}}};
    QString type = QStringLiteral("ring");
    bool video = false;
};

// Alice's log, rebuilt from the events of her direct chat with Bob and of the group "Plans".
class CallHistoryRecoveryTest : public SignedInRoomFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInRoomFixture::clientOptions();
        options.importantStateEvents.insert(QStringLiteral("org.matrix.msc3401.call.member"));
        return options;
    }

    void SetUp() override {
        SignedInRoomFixture::SetUp();
        directId = homeserver.createDirectChat(alice, bob);
        initAndSync();
        direct = client->getRoomById(directId);
        ASSERT_TRUE(direct);
        ASSERT_TRUE(dir.isValid());
        settings = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        history = std::make_unique<CallHistoryStore>(*settings, alice);
        start = clock->now();
    }

    void TearDown() override {
        history.reset();
        settings.reset();
        SignedInRoomFixture::TearDown();
    }

    Event event(Room &in, const QString &id, const QString &type, const QString &sender,
                QJsonObject content, QDateTime at) {
        return Event(std::move(content), type, id, sender, at, &in);
    }

    Event ring(Room &in, const Ring &r = {}) {
        return event(in, r.id, ringType, r.sender,
                     {{"notification_type", r.type},
                      {"sender_ts", start.toMSecsSinceEpoch()},
                      {"lifetime", 30000},
                      {"m.mentions", r.mentions},
                      {"m.call.intent", r.video ? "video" : "audio"},
                      {"com.zavivari.call.session_id", sessionId}},
                     start);
    }
    Event summary(Room &in, const QString &id, const QString &sender, bool answered,
                  qint64 durationMs, bool group = false, qint64 afterMs = 60000) {
        return event(in, id, summaryType, sender,
                     {{"answered", answered},
                      {"duration_ms", durationMs},
                      {"group", group},
                      {"com.zavivari.call.session_id", sessionId},
                      {"m.relates_to", QJsonObject{{"rel_type", "m.reference"},
                                                   {"event_id", group ? "$other" : "$ring"}}}},
                     start.addMSecs(afterMs));
    }
    Event decline(Room &in, const QString &sender) {
        return event(
            in, "$decline" + sender, declineType, sender,
            {{"m.relates_to", QJsonObject{{"rel_type", "m.reference"}, {"event_id", "$ring"}}}},
            start.addSecs(5));
    }
    QJsonObject membership() const {
        return {{"focus_active", QJsonObject{{"type", "livekit"}}},
                {"expires", 3600000},
                {"created_at", start.toMSecsSinceEpoch()},
                {"com.zavivari.call.session_id", sessionId}};
    }
    // The user's call membership as a state event of the room (the call runs) or, with an
    // empty content, her leaving it.
    void setMembership(Room &in, const QString &userId, bool inCall) {
        in.storeStateEvent(Event(inCall ? membership() : QJsonObject(),
                                 QStringLiteral("org.matrix.msc3401.call.member"),
                                 "$member" + userId + QString::number(inCall), userId, start, &in,
                                 EventStatus::synced, std::nullopt, "_" + userId + "_DEVICE"));
    }
    // Alice's joining of the session, as the timeline holds it.
    Event ownJoin(Room &in) {
        return event(in, QStringLiteral("$aliceJoined"),
                     QStringLiteral("org.matrix.msc3401.call.member"), alice, membership(),
                     start.addSecs(10));
    }

    void recover(const QList<Event> &events, std::chrono::seconds later = 60s) {
        await(history->recoverFromEvents(events, start.addSecs(later.count())));
    }

    CallHistoryEntry only() const {
        EXPECT_EQ(history->entries().size(), 1);
        return history->entries().value(0);
    }

    QTemporaryDir dir;
    QString directId;
    std::shared_ptr<Room> direct;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<CallHistoryStore> history;
    QDateTime start;
};

TEST_F(CallHistoryRecoveryTest, AMissedRingBecomesIncomingWithTheCallersAnsweredSummary) {
    recover({ring(*direct, {.video = true})});
    CallHistoryEntry row = only();
    EXPECT_EQ(row.direction, CallDirection::missed);
    EXPECT_EQ(row.roomId, directId);
    EXPECT_TRUE(row.video);
    EXPECT_EQ(row.startedAt, start);
    EXPECT_EQ(row.duration, 0s);

    // Answered on another device: the caller's summary says so, with the length.
    int changes = 0;
    QObject::connect(history.get(), &CallHistoryStore::changed, [&] { ++changes; });
    const QList<Event> answered = {ring(*direct), summary(*direct, "$sum", bob, true, 59900)};
    recover(answered);
    row = only();
    EXPECT_EQ(row.direction, CallDirection::incoming);
    EXPECT_EQ(row.duration, 59s);
    EXPECT_EQ(changes, 1);
    // Running again changes nothing.
    recover(answered);
    EXPECT_EQ(changes, 1);
    // The stored log is what the store shows.
    CallHistoryStore reopened(*settings, alice);
    EXPECT_EQ(reopened.entries(), history->entries());
}

TEST_F(CallHistoryRecoveryTest, AnOwnDeclineElsewhereMakesTheMissedRingDeclined) {
    // Someone else's decline settles nothing of Alice's.
    recover({ring(*direct), decline(*direct, carol)});
    EXPECT_EQ(only().direction, CallDirection::missed);
    recover({ring(*direct), decline(*direct, alice)});
    EXPECT_EQ(only().direction, CallDirection::declined);
    // A declined row stays declined.
    recover({ring(*direct), summary(*direct, "$sum", bob, true, 5000)});
    EXPECT_EQ(only().direction, CallDirection::declined);
}

TEST_F(CallHistoryRecoveryTest, ARingThatStillRingsWaitsForItsSettlement) {
    setMembership(*direct, bob, true);
    recover({ring(*direct)}, 5s);
    EXPECT_TRUE(history->entries().isEmpty());
    recover({ring(*direct), decline(*direct, alice)}, 6s);
    EXPECT_EQ(only().direction, CallDirection::declined);
}

TEST_F(CallHistoryRecoveryTest, AGroupRingWaitsForTheCallsEndAndCountsTheOwnJoin) {
    setMembership(*room, bob, true);
    const Event groupRing = ring(*room, {.mentions = QJsonObject{{"room", true}}});
    const Event groupSummary = summary(*room, "$groupSum", carol, true, 125000, true);
    recover({groupRing, groupSummary});
    EXPECT_TRUE(history->entries().isEmpty());

    setMembership(*room, bob, false);
    // Over, and Alice never joined: missed, although the call was answered by others.
    recover({groupRing, groupSummary});
    EXPECT_EQ(only().direction, CallDirection::missed);
    // Her join on another device is read too: incoming with the group summary's length.
    recover({groupRing, ownJoin(*room), groupSummary});
    const CallHistoryEntry row = only();
    EXPECT_EQ(row.direction, CallDirection::incoming);
    EXPECT_EQ(row.duration, 125s);
}

TEST_F(CallHistoryRecoveryTest, AGroupCallTheLogHoldsAlreadyIsNotLoggedAgain) {
    CallHistoryEntry joined{roomId, CallDirection::outgoing, false, start.addSecs(20), 30s};
    await(history->add(joined));
    recover({ring(*room, {.mentions = QJsonObject{{"room", true}}}),
             summary(*room, "$groupSum", carol, true, 60000, true, 90000)});
    EXPECT_EQ(history->entries(), QList<CallHistoryEntry>{joined});
    // A direct ring at the same time is another call.
    recover({ring(*direct)});
    EXPECT_EQ(history->entries().size(), 2);
}

TEST_F(CallHistoryRecoveryTest, OldOwnUnaddressedOrQuietRingsAreNeverLogged) {
    struct Case {
        const char *name;
        Ring ring;
        std::chrono::seconds later;
    };
    const Case cases[] = {
        {"older than 7 days", {}, std::chrono::hours(24 * 7) + 1s},
        {"own", {.sender = alice}, 60s},
        {"addressed to another", {.mentions = QJsonObject{{"user_ids", QJsonArray{carol}}}}, 60s},
        {"addressed to no one", {.mentions = QJsonObject()}, 60s},
        {"a notification, no ring", {.type = QStringLiteral("notification")}, 60s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recover({ring(*direct, c.ring), summary(*direct, "$sum", bob, true, 5000)}, c.later);
        EXPECT_TRUE(history->entries().isEmpty());
    }
    // Just inside the 7 days it is logged.
    recover({ring(*direct)}, std::chrono::hours(24 * 7) - 1s);
    EXPECT_EQ(only().direction, CallDirection::missed);
}

} // namespace
} // namespace zv
