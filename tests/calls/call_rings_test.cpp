#include "app/ring_manager.h"
#include "calls/call_event_contents.h"
#include "calls/call_ring_state.h"
#include "room/call_summary.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "support/fake_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using namespace std::chrono_literals;

const QString sessionId = QStringLiteral("call-1");
const QString ringType = QStringLiteral("org.matrix.msc4075.rtc.notification");

TEST(CallEventContents, NotificationTable) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    struct Case {
        const char *name;
        CallNotificationRequest request;
        QJsonObject expected;
    };
    const QJsonObject roomMention{{"room", true}};
    const Case cases[] = {
        {"direct voice call rings its partner",
         {sessionId, CallIntent::voice, false, false, false, std::nullopt, bob},
         {{"sender_ts", now.toMSecsSinceEpoch()},
          {"lifetime", 45000},
          {"notification_type", "ring"},
          {"m.mentions", QJsonObject{{"user_ids", QJsonArray{bob}}}},
          {"m.call.intent", "voice"},
          {"video", false},
          {"group", false},
          {"com.zavivari.call.session_id", sessionId}}},
        {"quiet group video call only notifies",
         {sessionId, CallIntent::video, false, true, false, std::nullopt, std::nullopt},
         {{"sender_ts", now.toMSecsSinceEpoch()},
          {"lifetime", 45000},
          {"notification_type", "notification"},
          {"m.mentions", roomMention},
          {"m.call.intent", "video"},
          {"video", true},
          {"group", true},
          {"com.zavivari.call.session_id", sessionId}}},
        {"group call ringing everyone",
         {sessionId, CallIntent::voice, false, true, true, std::nullopt, std::nullopt},
         {{"sender_ts", now.toMSecsSinceEpoch()},
          {"lifetime", 45000},
          {"notification_type", "ring"},
          {"m.mentions", roomMention},
          {"m.call.intent", "voice"},
          {"video", false},
          {"group", true},
          {"com.zavivari.call.session_id", sessionId}}},
        {"one more person rung into a running group call",
         {sessionId, CallIntent::voice, false, true, false, QString("$first"), carol},
         {{"sender_ts", now.toMSecsSinceEpoch()},
          {"lifetime", 45000},
          {"notification_type", "ring"},
          {"m.mentions", QJsonObject{{"user_ids", QJsonArray{carol}}}},
          {"m.call.intent", "voice"},
          {"video", false},
          {"group", true},
          {"com.zavivari.call.session_id", sessionId},
          {"com.zavivari.call.start_event_id", "$first"}}},
        {"cancelled direct call record",
         {sessionId, CallIntent::video, true, false, false, std::nullopt, bob},
         {{"sender_ts", now.toMSecsSinceEpoch()},
          {"lifetime", 0},
          {"notification_type", "ring"},
          {"answered", false},
          {"outcome", "cancelled"},
          {"duration_ms", 0},
          {"m.mentions", QJsonObject{{"user_ids", QJsonArray{bob}}}},
          {"m.call.intent", "video"},
          {"video", true},
          {"group", false},
          {"com.zavivari.call.session_id", sessionId}}},
        {"direct chat without a known partner mentions nobody",
         {sessionId, CallIntent::voice, false, false, false, std::nullopt, std::nullopt},
         {{"sender_ts", now.toMSecsSinceEpoch()},
          {"lifetime", 45000},
          {"notification_type", "ring"},
          {"m.mentions", QJsonObject{}},
          {"m.call.intent", "voice"},
          {"video", false},
          {"group", false},
          {"com.zavivari.call.session_id", sessionId}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(buildCallNotificationContent(c.request, now), c.expected) << c.name;
    }
}

TEST(CallEventContents, DeclineAndSummary) {
    const QJsonObject reference{{"rel_type", "m.reference"}, {"event_id", "$ring"}};
    EXPECT_EQ(buildCallDeclineContent("$ring"), (QJsonObject{{"m.relates_to", reference}}));

    struct Case {
        const char *name;
        CallSummaryRequest request;
        QJsonObject expected;
    };
    const Case cases[] = {
        {"answered direct call",
         {true, 61'234ms, CallOutcome::ended, "$ring", true, false, std::nullopt},
         {{"duration_ms", 61234},
          {"answered", true},
          {"video", true},
          {"group", false},
          {"outcome", "ended"},
          {"m.relates_to", reference}}},
        {"group call nobody joined",
         {false, 5'000ms, CallOutcome::ended, "$ring", false, true, sessionId},
         {{"duration_ms", 5000},
          {"answered", false},
          {"video", false},
          {"group", true},
          {"outcome", "ended"},
          {"com.zavivari.call.session_id", sessionId},
          {"m.relates_to", reference}}},
        {"no answer",
         {false, 0ms, CallOutcome::noAnswer, "$ring", false, false, std::nullopt},
         {{"duration_ms", 0},
          {"answered", false},
          {"video", false},
          {"group", false},
          {"outcome", "noAnswer"},
          {"m.relates_to", reference}}},
        {"declined",
         {false, 0ms, CallOutcome::declined, "$ring", false, false, std::nullopt},
         {{"duration_ms", 0},
          {"answered", false},
          {"video", false},
          {"group", false},
          {"outcome", "declined"},
          {"m.relates_to", reference}}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(buildCallSummaryContent(c.request), c.expected) << c.name;
    }
}

// What we send reads back as a ring of the same timing.
TEST(CallEventContents, SentNotificationReadsBack) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    CallNotificationRequest request;
    request.callSessionId = sessionId;
    request.mentionedUserId = bob;
    const Event event(buildCallNotificationContent(request, now), ringType, "$ring", alice, now,
                      nullptr);
    const std::optional<RtcNotification> notification = RtcNotification::of(event);
    ASSERT_TRUE(notification);
    EXPECT_TRUE(notification->ring);
    EXPECT_EQ(notification->ringEnd(event), now.addMSecs(45000));
}

TEST(RtcNotificationTiming, Table) {
    const QDateTime origin = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    struct Case {
        const char *name;
        QJsonObject content;
        std::optional<qint64> ringEndAfterOriginMs; // none: no notification
    };
    const auto ring = [&](qint64 senderOffsetMs, std::optional<QJsonValue> lifetime) {
        QJsonObject content{{"notification_type", "ring"},
                            {"sender_ts", origin.toMSecsSinceEpoch() + senderOffsetMs}};
        if (lifetime) {
            content.insert("lifetime", *lifetime);
        }
        return content;
    };
    const Case cases[] = {
        {"sender_ts 20 s after the origin counts", ring(20000, 45000), 65000},
        {"sender_ts 20 s before the origin counts", ring(-20000, 45000), 25000},
        {"sender_ts 20.001 s after: the origin time", ring(20001, 45000), 45000},
        {"sender_ts 20.001 s before: the origin time", ring(-20001, 45000), 45000},
        {"lifetime absent: 30 s", ring(0, std::nullopt), 30000},
        {"lifetime 300000: 120 s", ring(0, 300000), 120000},
        {"lifetime 0: already over", ring(0, 0), 0},
        {"negative lifetime: 0", ring(0, -5), 0},
        {"lifetime not an integer", ring(0, 1.5), std::nullopt},
        {"lifetime a string", ring(0, "45000"), std::nullopt},
        {"sender_ts missing", {{"notification_type", "ring"}}, std::nullopt},
        {"sender_ts not an integer",
         {{"notification_type", "ring"}, {"sender_ts", "1700000000000"}},
         std::nullopt},
        {"sender_ts out of range",
         {{"notification_type", "ring"}, {"sender_ts", 9e15}},
         std::nullopt},
        {"notification_type missing", {{"sender_ts", origin.toMSecsSinceEpoch()}}, std::nullopt},
        {"notification_type unknown",
         {{"notification_type", "buzz"}, {"sender_ts", origin.toMSecsSinceEpoch()}},
         std::nullopt},
    };
    for (const Case &c : cases) {
        const Event event(c.content, ringType, "$ring", bob, origin, nullptr);
        const std::optional<RtcNotification> notification = RtcNotification::of(event);
        ASSERT_EQ(notification.has_value(), c.ringEndAfterOriginMs.has_value()) << c.name;
        if (notification) {
            EXPECT_EQ(notification->ringEnd(event), origin.addMSecs(*c.ringEndAfterOriginMs))
                << c.name;
        }
    }
    // Another event type is no notification whatever it holds.
    const Event other(ring(0, 45000), "m.room.message", "$m", bob, origin, nullptr);
    EXPECT_FALSE(RtcNotification::of(other));
}

// Alice in a direct chat with Bob.
class ActiveIncomingRingTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        directId = homeserver.createDirectChat(alice, bob);
        initAndSync();
        direct = client->getRoomById(directId);
        ASSERT_TRUE(direct);
    }

    Event ring(const QString &sender, QJsonObject mentions, std::optional<QString> session,
               qint64 lifetimeMs = 45000) {
        QJsonObject content{{"notification_type", "ring"},
                            {"sender_ts", clock->now().toMSecsSinceEpoch()},
                            {"lifetime", lifetimeMs},
                            {"m.mentions", mentions}};
        if (session) {
            content.insert("com.zavivari.call.session_id", *session);
        }
        return Event(content, ringType, "$ring", sender, clock->now(), direct.get());
    }

    void joinCall(const QString &userId, const QString &session) {
        const QJsonObject content{{"focus_active", QJsonObject{{"type", "livekit"}}},
                                  {"expires", 3600000},
                                  {"created_at", clock->now().toMSecsSinceEpoch()},
                                  {"com.zavivari.call.session_id", session}};
        direct->storeStateEvent(Event(content, "org.matrix.msc3401.call.member",
                                      "$member" + userId + session, userId, clock->now(),
                                      direct.get(), EventStatus::synced, std::nullopt,
                                      "_" + userId + "_" + session + "_m.call"));
    }

    QString directId;
    std::shared_ptr<Room> direct;
};

TEST_F(ActiveIncomingRingTest, Table) {
    const QJsonObject toAlice{{"user_ids", QJsonArray{alice}}};
    const QJsonObject toCarol{{"user_ids", QJsonArray{carol}}};
    const QJsonObject toRoom{{"room", true}};
    joinCall(bob, sessionId);
    joinCall(alice, "other-session");
    EXPECT_TRUE(isActiveIncomingRing(ring(bob, toAlice, sessionId), clock->now()));
    EXPECT_TRUE(isActiveIncomingRing(ring(bob, toRoom, sessionId), clock->now()))
        << "a ring to the whole room";
    EXPECT_FALSE(isActiveIncomingRing(ring(alice, toAlice, sessionId), clock->now()))
        << "an own ring";
    EXPECT_FALSE(isActiveIncomingRing(ring(bob, toCarol, sessionId), clock->now()))
        << "a ring to someone else only";
    EXPECT_FALSE(isActiveIncomingRing(ring(bob, {}, sessionId), clock->now()))
        << "a ring mentioning nobody";
    EXPECT_FALSE(isActiveIncomingRing(ring(bob, toAlice, sessionId, 0), clock->now()))
        << "a cancelled-call record";
    EXPECT_FALSE(isActiveIncomingRing(ring(bob, toAlice, "gone-session"), clock->now()))
        << "the caller has left";
    EXPECT_TRUE(isActiveIncomingRing(ring(bob, toAlice, sessionId), clock->now().addMSecs(44999)));
    EXPECT_FALSE(isActiveIncomingRing(ring(bob, toAlice, sessionId), clock->now().addMSecs(45000)))
        << "rung out";

    Event redacted = ring(bob, toAlice, sessionId);
    redacted.applyRedaction(
        Event({}, "m.room.redaction", "$redaction", bob, clock->now(), direct.get()));
    EXPECT_FALSE(isActiveIncomingRing(redacted, clock->now())) << "a redacted ring";

    Event notification = ring(bob, toAlice, sessionId);
    notification.content.insert("notification_type", "notification");
    EXPECT_FALSE(isActiveIncomingRing(notification, clock->now())) << "a notification only";

    joinCall(alice, sessionId);
    EXPECT_FALSE(isActiveIncomingRing(ring(bob, toAlice, sessionId), clock->now()))
        << "already in the call";
}

// A ring that names no session rings while its sender is in any call of the room and the own
// user is in none.
TEST_F(ActiveIncomingRingTest, ARingWithoutSessionCountsEveryMembership) {
    const QJsonObject toAlice{{"user_ids", QJsonArray{alice}}};
    EXPECT_FALSE(isActiveIncomingRing(ring(bob, toAlice, std::nullopt), clock->now()));
    joinCall(bob, sessionId);
    EXPECT_TRUE(isActiveIncomingRing(ring(bob, toAlice, std::nullopt), clock->now()));
    EXPECT_TRUE(ringCallIsLive(ring(bob, toAlice, std::nullopt), clock->now()));
    joinCall(alice, "other-session");
    EXPECT_FALSE(isActiveIncomingRing(ring(bob, toAlice, std::nullopt), clock->now()));
}

TEST_F(ActiveIncomingRingTest, SentEventsReachTheRoom) {
    const auto lastEvent = [&](const QString &in) {
        const QList<QJsonObject> events = homeserver.roomEvents(in);
        return events.isEmpty() ? QJsonObject() : events.last();
    };
    CallNotificationRequest request;
    request.callSessionId = sessionId;
    const std::optional<QString> ringId = await(sendCallNotification(direct, request));
    ASSERT_TRUE(ringId);
    QJsonObject sent = lastEvent(directId);
    EXPECT_EQ(sent.value("type"), ringType);
    EXPECT_EQ(sent.value("event_id"), *ringId);
    QJsonObject content = sent.value("content").toObject();
    EXPECT_EQ(content.value("notification_type"), "ring");
    EXPECT_EQ(content.value("group"), false);
    EXPECT_EQ(content.value("m.mentions"), (QJsonObject{{"user_ids", QJsonArray{bob}}}));

    // "Plans" has no direct-chat partner: a quiet call there only notifies the room.
    ASSERT_TRUE(await(sendCallNotification(room, request)));
    content = lastEvent(roomId).value("content").toObject();
    EXPECT_EQ(content.value("notification_type"), "notification");
    EXPECT_EQ(content.value("group"), true);
    EXPECT_EQ(content.value("m.mentions"), (QJsonObject{{"room", true}}));

    CallSummaryRequest summary;
    summary.answered = true;
    summary.duration = 1500ms;
    summary.notificationEventId = *ringId;
    ASSERT_TRUE(await(sendCallSummary(direct, summary)));
    sent = lastEvent(directId);
    EXPECT_EQ(sent.value("type"), "com.zavivari.call.summary");
    EXPECT_EQ(sent.value("content").toObject(), buildCallSummaryContent(summary));

    const Event ring(QJsonObject{}, ringType, *ringId, bob, clock->now(), direct.get());
    ASSERT_TRUE(await(sendCallDecline(ring)));
    sent = lastEvent(directId);
    EXPECT_EQ(sent.value("type"), "com.zavivari.call.decline");
    EXPECT_EQ(sent.value("content").toObject(), buildCallDeclineContent(*ringId));
}

TEST(CallRingStateTest, DirectRingTimesOutUnansweredAndClosesTwoSecondsLater) {
    auto clock = std::make_shared<FakeClock>();
    int closed = 0;
    CallRingState state(clock, false, [&] { ++closed; });
    int changes = 0;
    QObject::connect(&state, &CallRingState::changed, [&] { ++changes; });
    state.startRinging(45s);
    EXPECT_TRUE(state.ringing());
    clock->advance(44999ms);
    EXPECT_TRUE(state.ringing());
    EXPECT_FALSE(state.outcome());
    clock->advance(1ms);
    EXPECT_FALSE(state.ringing());
    EXPECT_EQ(state.outcome(), CallOutcome::noAnswer);
    clock->advance(1999ms);
    EXPECT_EQ(closed, 0);
    clock->advance(1ms);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(changes, 2);
    // An outcome is final.
    state.end(CallOutcome::ended);
    state.startRinging(45s);
    state.markAnswered();
    EXPECT_EQ(state.outcome(), CallOutcome::noAnswer);
    EXPECT_FALSE(state.ringing());
    EXPECT_FALSE(state.answered());
    clock->advance(10s);
    EXPECT_EQ(closed, 1);
}

TEST(CallRingStateTest, GroupRingTimeoutOnlyStopsRinging) {
    auto clock = std::make_shared<FakeClock>();
    int closed = 0;
    CallRingState state(clock, true, [&] { ++closed; });
    state.startRinging(30s);
    // Starting again replaces the ring timer.
    clock->advance(20s);
    state.startRinging(30s);
    clock->advance(20s);
    EXPECT_TRUE(state.ringing());
    clock->advance(10s);
    EXPECT_FALSE(state.ringing());
    EXPECT_FALSE(state.outcome());
    clock->advance(10s);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(clock->pendingTimers(), 0);
}

TEST(CallRingStateTest, AnsweringStopsTheRingAndKeepsTheFirstTime) {
    auto clock = std::make_shared<FakeClock>();
    CallRingState state(clock, false, [] {});
    state.startRinging(45s);
    clock->advance(3s);
    const QDateTime answeredAt = clock->now();
    state.markAnswered();
    EXPECT_TRUE(state.answered());
    EXPECT_FALSE(state.ringing());
    EXPECT_EQ(state.answeredAt(), answeredAt);
    clock->advance(60s);
    EXPECT_FALSE(state.outcome()) << "the ring timer is gone";
    state.markAnswered();
    EXPECT_EQ(state.answeredAt(), answeredAt);
    state.startRinging(45s);
    EXPECT_FALSE(state.ringing()) << "an answered call does not ring again";

    CallRingState stopped(clock, false, [] {});
    stopped.stopRinging();
    EXPECT_TRUE(stopped.answered());
    EXPECT_FALSE(stopped.answeredAt());
}

TEST(CallRingStateTest, DisposeCancelsTheCloseAndEverythingAfter) {
    auto clock = std::make_shared<FakeClock>();
    int closed = 0;
    CallRingState state(clock, false, [&] { ++closed; });
    state.end(CallOutcome::declined);
    state.dispose();
    clock->advance(5s);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(clock->pendingTimers(), 0);
    EXPECT_TRUE(state.disposed());
    CallRingState other(clock, false, [&] { ++closed; });
    other.dispose();
    other.startRinging(1s);
    other.end(CallOutcome::ended);
    EXPECT_FALSE(other.ringing());
    EXPECT_FALSE(other.outcome());
}

TEST(CallRingStateTest, RejoinTriesTwiceThenFailsAndHangsUp) {
    auto clock = std::make_shared<FakeClock>();
    struct Case {
        const char *name;
        int failures;
        bool failed;
        int attempts;
    };
    const Case cases[] = {
        {"first attempt works", 0, false, 1},
        {"second attempt works", 1, false, 2},
        {"both fail", 2, true, 2},
    };
    for (const Case &c : cases) {
        int closed = 0;
        CallRingState state(clock, false, [&] { ++closed; });
        int attempts = 0;
        const int failures = c.failures;
        auto action = [&attempts, failures]() -> QCoro::Task<void> {
            if (++attempts <= failures) {
                throw std::runtime_error("no connection");
            }
            co_return;
        };
        QCoro::Task<void> rejoin = state.rejoin(action);
        await(std::move(rejoin));
        EXPECT_EQ(attempts, c.attempts) << c.name;
        EXPECT_EQ(state.failed(), c.failed) << c.name;
        EXPECT_FALSE(state.rejoining()) << c.name;
        EXPECT_EQ(closed, c.failed ? 1 : 0) << c.name;
    }
}

TEST(CallRingStateTest, AHungRejoinGivesUpAfterItsLimit) {
    auto clock = std::make_shared<FakeClock>();
    int closed = 0;
    CallRingState state(clock, false, [&] { ++closed; });
    int attempts = 0;
    auto action = [&]() -> QCoro::Task<void> {
        ++attempts;
        co_await clock->sleep(1h);
    };
    QCoro::Task<void> rejoin = state.rejoin(action);
    EXPECT_TRUE(state.rejoining());
    // A second rejoin while one runs does nothing.
    QCoro::Task<void> second = state.rejoin(action);
    await(std::move(second));
    EXPECT_EQ(attempts, 1);
    clock->advance(25s);
    ASSERT_TRUE(processEventsUntil([&] { return attempts == 2; }));
    clock->advance(25s);
    await(std::move(rejoin));
    EXPECT_TRUE(state.failed());
    EXPECT_EQ(closed, 1);
    // Let the abandoned attempts finish.
    clock->advance(1h);
    ASSERT_TRUE(processEventsUntil([&] { return clock->sleepers() == 0; }));
}

} // namespace
} // namespace zv
