/*
 * Checks how a call in a chat is summed up, as a CallSummary and as one line of text in English
 * and Thai. The helpers build ring, decline, summary and membership events by hand, dated by the
 * fixture's test clock. A summary is worked out from the event itself, from events in the timeline
 * that refer to it, and from the call memberships stored in the room. The same event can therefore
 * read differently after someone joins or time passes.
 */
#include "room/call_summary.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/timeline.h"
#include "signed_in_room_fixture.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

// Rings, summaries and memberships all carry this id, which makes them parts of one call.
const QString sessionId = QStringLiteral("session-1");

// Alice in a direct chat with Bob.
class CallSummaryTest : public SignedInRoomFixture {
protected:
    // The direct chat has to exist on the server before the first sync, so that the room is known
    // with Bob as its partner.
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        roomId = homeserver.createDirectChat(alice, bob);
        initAndSync();
        ASSERT_EQ(room->directChatPartnerId(), bob);
    }

    // The age is counted back from the test clock, not real time. Passing a state key makes it a
    // state event.
    Event event(const QString &id, const QString &type, const QString &sender, QJsonObject content,
                qint64 ageMs = 0, std::optional<QString> stateKey = std::nullopt) {
        return Event(std::move(content), type, id, sender, clock->now().addMSecs(-ageMs),
                     room.get(), EventStatus::synced, std::nullopt, std::move(stateKey));
    }

    // Rings for 30 s from the clock's present time. The event is dated 10 ms back, so it is older
    // than declines and summaries, which have age 0. The kind "notification" stands for a group
    // call that does not ring.
    Event ring(const QString &id, const QString &sender, const char *kind = "ring") {
        return event(id, QStringLiteral("org.matrix.msc4075.rtc.notification"), sender,
                     {{"notification_type", kind},
                      {"sender_ts", clock->now().toMSecsSinceEpoch()},
                      {"lifetime", 30000},
                      {"m.call.intent", "audio"},
                      {"com.zavivari.call.session_id", sessionId}},
                     10);
    }

    static QJsonObject reference(const QString &to) {
        return {{"m.relates_to", QJsonObject{{"rel_type", "m.reference"}, {"event_id", to}}}};
    }

    Event summary(const QString &id, const QString &sender, QJsonObject content) {
        content.insert("com.zavivari.call.session_id", sessionId);
        return event(id, QStringLiteral("com.zavivari.call.summary"), sender, content);
    }

    // Puts the membership straight into the room state without a sync. It lasts 120 s from now,
    // longer than a ring, and its state key names user and device, so different users do not
    // replace each other.
    void joinCall(const QString &userId) {
        const QJsonObject content{{"focus_active", QJsonObject{{"type", "livekit"}}},
                                  {"expires", 120000},
                                  {"created_at", clock->now().toMSecsSinceEpoch()},
                                  {"com.zavivari.call.session_id", sessionId}};
        const QString id = QStringLiteral("$member") + userId;
        const QString stateKey = QStringLiteral("_") + userId + QStringLiteral("_DEVICE");
        room->storeStateEvent(event(id, QStringLiteral("org.matrix.msc3401.call.member"), userId,
                                    content, 0, stateKey));
    }

    // Takes the events newest first, so an answer stands before its ring. The timeline is kept in
    // the list for TearDown to release.
    std::shared_ptr<Timeline> timelineOf(QList<Event> events) {
        auto timeline = std::make_shared<Timeline>(room.get(), TimelineChunk{{}, {}, events});
        timelines.append(timeline);
        return timeline;
    }

    void TearDown() override {
        // The timelines were built on the room's raw pointer, so they let go of their
        // subscriptions before the base class takes the fixture down.
        for (const auto &timeline : std::as_const(timelines)) {
            timeline->cancelSubscriptions();
        }
        SignedInRoomFixture::TearDown();
    }

    QList<std::shared_ptr<Timeline>> timelines;
};

TEST_F(CallSummaryTest, EachCallReadsAsOneLine) {
    struct Case {
        const char *name;
        // Gives the event to sum up and the timeline to search, which is null where the event has
        // to speak for itself.
        std::function<std::pair<Event, std::shared_ptr<Timeline>>()> make;
        QString english;
        QString thai;
    };
    // Adds the relation to the content, so that the summary counts as an answer to the given ring.
    const auto inReference = [&](const QString &to, QJsonObject content) {
        const QJsonObject relation = reference(to);
        for (auto it = relation.begin(); it != relation.end(); ++it) {
            content.insert(it.key(), it.value());
        }
        return content;
    };
    const QList<Case> cases = {
        {"a ring the callee declined, seen by the caller",
         [&] {
             // Alice is the signed-in user. The same kind of decline reads as cancelled when she
             // placed the call and as missed when Bob did, as in the next case.
             const Event call = ring("$ring1", alice);
             const Event decline =
                 event("$decline1", "com.zavivari.call.decline", bob, reference("$ring1"));
             return std::pair(call, timelineOf({decline, call}));
         },
         "📞 Cancelled call", "📞 ยกเลิกการโทร"},
        {"a ring the callee declined, seen by the callee",
         [&] {
             const Event call = ring("$ring2", bob);
             const Event decline =
                 event("$decline2", "com.zavivari.call.decline", alice, reference("$ring2"));
             return std::pair(call, timelineOf({decline, call}));
         },
         "📞 Missed call", "📞 สายที่ไม่ได้รับ"},
        {"an answered call of 125 s",
         [&] {
             // The duration comes from the summary that refers to the ring. 125 s is shown as 2
             // min, with the remaining 5 s dropped.
             const Event call = ring("$ring3", alice);
             const Event done =
                 summary("$summary3", alice,
                         inReference("$ring3", {{"answered", true}, {"duration_ms", 125000}}));
             return std::pair(call, timelineOf({done, call}));
         },
         "📞 Outgoing call · 2 min", "📞 สายโทรออก · 2 นาที"},
        {"a summary of 65 min on its own",
         [&] {
             return std::pair(
                 summary("$summary4", alice, {{"answered", true}, {"duration_ms", 65 * 60'000}}),
                 std::shared_ptr<Timeline>());
         },
         "📞 Outgoing call · 1 h 5 min", "📞 สายโทรออก · 1 ชม. 5 นาที"},
        {"a summary without answered",
         [&] {
             // With no answered field the line shows only direction and kind, and the 30 s in the
             // content are left out.
             return std::pair(summary("$summary5", bob, {{"duration_ms", 30000}, {"video", true}}),
                              std::shared_ptr<Timeline>());
         },
         "📹 Incoming video call", "📹 วิดีโอคอลเรียกเข้า"},
        {"an unanswered ring with no answer",
         [&] {
             return std::pair(
                 summary("$summary6", alice, {{"answered", false}, {"outcome", "noAnswer"}}),
                 std::shared_ptr<Timeline>());
         },
         "📞 No answer", "📞 ไม่มีผู้รับสาย"},
        {"a group call",
         [&] {
             // Here the notification type alone marks the group call, without a timeline or any
             // membership.
             return std::pair(ring("$ring7", bob, "notification"), std::shared_ptr<Timeline>());
         },
         "📞 Started a group call", "📞 เริ่มการโทรกลุ่ม"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [call, timeline] = c.make();
        // One event is read in both languages, so the text has to be made at the time of the call
        // and not stored with the event.
        EXPECT_EQ(
            inLanguage(Language::english, [&] { return callSummaryText(call, timeline.get()); }),
            c.english);
        EXPECT_EQ(inLanguage(Language::thai, [&] { return callSummaryText(call, timeline.get()); }),
                  c.thai);
    }
}

TEST_F(CallSummaryTest, ADeclinedRingHasNoDurationAndTheOutcomeDeclined) {
    const Event call = ring("$ring", alice);
    const auto timeline =
        timelineOf({event("$decline", "com.zavivari.call.decline", bob, reference("$ring")), call});
    // The decline is found through its reference to the ring, and it settles the call at once
    // although the ring's 30 s are not over.
    const CallSummary summary = CallSummary::fromEvent(call, timeline.get());
    EXPECT_EQ(summary.answered, false);
    EXPECT_EQ(summary.outcome, CallOutcome::declined);
    EXPECT_FALSE(summary.duration);
    EXPECT_FALSE(summary.ongoing);
}

TEST_F(CallSummaryTest, AGroupCallWithALiveMembershipIsOngoingEvenWithASummary) {
    const Event call = ring("$group", bob, "notification");
    QJsonObject content = reference("$group");
    content.insert("group", true);
    content.insert("answered", true);
    const auto timeline = timelineOf({summary("$groupSummary", bob, content), call});
    // Nobody is in the call yet, so the answered summary stands. Once Carol's membership is
    // stored, the same event and timeline give an ongoing call, because a live member outweighs
    // the summary.
    EXPECT_FALSE(CallSummary::fromEvent(call, timeline.get()).ongoing);
    joinCall(carol);
    EXPECT_TRUE(CallSummary::fromEvent(call, timeline.get()).ongoing);
}

TEST_F(CallSummaryTest, ARingIsOngoingUntilItRunsOutWhileOnlyTheCallerIsIn) {
    const Event call = ring("$lonely", alice);
    joinCall(alice);
    EXPECT_TRUE(CallSummary::fromEvent(call).ongoing);
    // One second past the ring's 30 s lifetime, while Alice's own membership still has 89 s left.
    // A caller alone does not keep the call ongoing.
    clock->advance(std::chrono::seconds(31));
    EXPECT_FALSE(CallSummary::fromEvent(call).ongoing);
}

TEST(CallSummaryDuration, UnderAMinuteUnderAnHourAndMore) {
    struct Case {
        qint64 ms;
        QString english;
        QString thai;
    };
    // Only whole units are shown and the rest is dropped: 3 h and 1 s gives "3 h 0 min", where the
    // zero minutes stay in the text.
    for (const Case &c : {Case{59'000, "59 sec", "59 วินาที"}, Case{125'000, "2 min", "2 นาที"},
                          Case{65 * 60'000, "1 h 5 min", "1 ชม. 5 นาที"},
                          Case{3 * 3'600'000 + 1000, "3 h 0 min", "3 ชม. 0 นาที"}}) {
        SCOPED_TRACE(c.ms);
        const auto duration = std::chrono::milliseconds(c.ms);
        EXPECT_EQ(
            inLanguage(Language::english, [&] { return CallSummary::durationText(duration); }),
            c.english);
        EXPECT_EQ(inLanguage(Language::thai, [&] { return CallSummary::durationText(duration); }),
                  c.thai);
    }
}

} // namespace
} // namespace zv
