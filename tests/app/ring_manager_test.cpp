#include "app/ring_manager.h"
#include "calls/call_event_contents.h"
#include "calls/call_membership.h"
#include "room/call_summary.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "support/fake_ringing_colleague.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

const QString sessionId = QStringLiteral("call-1");

// Alice, with a direct chat with Bob and the group "Plans" with Bob and Carol.
class RingManagerTest : public SignedInRoomFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInRoomFixture::clientOptions();
        // As the app's clients: call memberships are kept in every room.
        options.importantStateEvents.insert(QStringLiteral("org.matrix.msc3401.call.member"));
        return options;
    }

    void SetUp() override {
        SignedInRoomFixture::SetUp();
        homeserver.addUser(FakeUser{carol, "pw", "Carol", {}});
        directId = homeserver.createDirectChat(alice, bob);
        initAndSync();
        direct = client->getRoomById(directId);
        ASSERT_TRUE(direct);
        callbacks.onRingEnded = [this](Client &, const Event &ring, RingEndReason reason) {
            ended.append({ring.eventId, reason});
        };
        callbacks.takeDown = [this](Client &, Event ring) -> QCoro::Task<void> {
            takenDown.append(ring.eventId);
            co_return;
        };
        callbacks.sendCallDecline = [this](Event ring) -> QCoro::Task<void> {
            declinesSent.append(ring.eventId);
            co_return;
        };
        rings = std::make_unique<RingManager>(clock, callbacks);
    }

    void TearDown() override {
        rings.reset();
        SignedInRoomFixture::TearDown();
    }

    Event event(Room &in, const QString &id, const QString &type, const QString &sender,
                QJsonObject content, std::optional<QString> stateKey = std::nullopt) {
        return Event(std::move(content), type, id, sender, clock->now(), &in, EventStatus::synced,
                     std::nullopt, std::move(stateKey));
    }

    Event ring(Room &in, const QString &id, qint64 lifetimeMs = 30000,
               const QString &session = sessionId) {
        QJsonObject content{{"notification_type", "ring"},
                            {"sender_ts", clock->now().toMSecsSinceEpoch()},
                            {"lifetime", lifetimeMs},
                            {"m.mentions", QJsonObject{{"user_ids", QJsonArray{alice}}}}};
        if (!session.isEmpty()) {
            content.insert("com.zavivari.call.session_id", session);
        }
        return event(in, id, "org.matrix.msc4075.rtc.notification", bob, content);
    }

    void joinCall(Room &in, const QString &userId, const QString &session = sessionId) {
        const QJsonObject content{{"focus_active", QJsonObject{{"type", "livekit"}}},
                                  {"expires", 3600000},
                                  {"created_at", clock->now().toMSecsSinceEpoch()},
                                  {"com.zavivari.call.session_id", session}};
        in.storeStateEvent(event(in, "$member" + userId, "org.matrix.msc3401.call.member", userId,
                                 content, "_" + userId + "_DEVICE"));
    }

    Event related(Room &in, const QString &id, const QString &type, const QString &sender,
                  const QString &to, QJsonObject extra = {}) {
        extra.insert("m.relates_to", QJsonObject{{"rel_type", "m.reference"}, {"event_id", to}});
        extra.insert("com.zavivari.call.session_id", sessionId);
        return event(in, id, type, sender, extra);
    }

    QString directId;
    std::shared_ptr<Room> direct;
    RingManagerCallbacks callbacks;
    std::unique_ptr<RingManager> rings;
    QList<std::pair<QString, RingEndReason>> ended;
    QStringList takenDown;
    QStringList declinesSent;
};

TEST_F(RingManagerTest, ALongLifetimeRingsForTwoMinutesAtMost) {
    joinCall(*direct, bob);
    ASSERT_TRUE(rings->addRing(*client, ring(*direct, "$ring", 300000)));
    clock->advance(std::chrono::seconds(119));
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_EQ(rings->activeRingEvents().size(), 1);
    clock->advance(std::chrono::seconds(1));
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0], std::pair(QStringLiteral("$ring"), RingEndReason::missed));
    EXPECT_TRUE(rings->activeRingEvents().isEmpty());
}

TEST_F(RingManagerTest, ARingRegistersOncePerEventAndOncePerCallSession) {
    joinCall(*direct, bob);
    const Event first = ring(*direct, "$first");
    ASSERT_TRUE(rings->addRing(*client, first));
    // The same event again, and a second ring of the same call while the first rings.
    EXPECT_FALSE(rings->addRing(*client, first));
    EXPECT_FALSE(rings->addRing(*client, ring(*direct, "$second")));
    rings->end(*client, "$first", RingEndReason::declined);
    // Seen once, never again, also after it ended.
    EXPECT_FALSE(rings->addRing(*client, first));
    EXPECT_EQ(ended.size(), 1);
}

TEST_F(RingManagerTest, ARingOnlyRingsWhileTheCallerIsInTheCallAndTheUserIsNot) {
    EXPECT_FALSE(rings->addRing(*client, ring(*direct, "$noCaller")));
    joinCall(*direct, bob);
    joinCall(*direct, alice);
    EXPECT_FALSE(rings->addRing(*client, ring(*direct, "$alreadyIn")));
    EXPECT_TRUE(ended.isEmpty());
}

TEST_F(RingManagerTest, ADeclineOnAnotherOwnDeviceEndsTheRingWithoutASecondDecline) {
    joinCall(*direct, bob);
    ASSERT_TRUE(rings->addRing(*client, ring(*direct, "$ring")));
    rings->onCallEvent(*client,
                       related(*direct, "$decline", "com.zavivari.call.decline", alice, "$ring"));
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0].second, RingEndReason::declined);
    EXPECT_TRUE(declinesSent.isEmpty());
    EXPECT_FALSE(rings->isRinging(*client, ring(*direct, "$ring")));
}

TEST_F(RingManagerTest, TheCallersSummaryEndsTheRingByTheKindOfChat) {
    // A direct chat: answered on another device.
    joinCall(*direct, bob);
    ASSERT_TRUE(rings->addRing(*client, ring(*direct, "$direct")));
    rings->onCallEvent(*client, related(*direct, "$sum1", "com.zavivari.call.summary", bob,
                                        "$direct", {{"answered", true}}));
    // A group call that still runs: it is still active, not missed.
    joinCall(*room, bob);
    joinCall(*room, carol);
    ASSERT_TRUE(rings->addRing(*client, ring(*room, "$group")));
    rings->onCallEvent(*client, related(*room, "$sum2", "com.zavivari.call.summary", bob, "$group",
                                        {{"answered", true}}));
    ASSERT_EQ(ended.size(), 2);
    EXPECT_EQ(ended[0], std::pair(QStringLiteral("$direct"), RingEndReason::answeredElsewhere));
    EXPECT_EQ(ended[1], std::pair(QStringLiteral("$group"), RingEndReason::stillActive));
}

TEST_F(RingManagerTest, JoiningOnAnotherDeviceOrTheCallerLeavingEndsTheRingAtTheReview) {
    joinCall(*direct, bob);
    ASSERT_TRUE(rings->addRing(*client, ring(*direct, "$ring")));
    joinCall(*direct, alice);
    rings->reviewRings(*client);
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0].second, RingEndReason::answeredElsewhere);
}

TEST_F(RingManagerTest, ARemovedAccountsRingsAreTakenDownWithoutAReason) {
    joinCall(*direct, bob);
    ASSERT_TRUE(rings->addRing(*client, ring(*direct, "$ring")));
    rings->removeClient(*client);
    EXPECT_EQ(takenDown, QStringList{"$ring"});
    EXPECT_TRUE(ended.isEmpty());
    clock->advance(std::chrono::minutes(3));
    EXPECT_TRUE(ended.isEmpty());
}

TEST_F(RingManagerTest, DecliningHereEndsTheRingAndSendsTheDecline) {
    joinCall(*direct, bob);
    const Event incoming = ring(*direct, "$ring");
    ASSERT_TRUE(rings->addRing(*client, incoming));
    await(rings->declineIncoming(*client, incoming));
    EXPECT_EQ(declinesSent, QStringList{"$ring"});
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0].second, RingEndReason::declined);
}

} // namespace
} // namespace zv

namespace zv {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// The development server's colleague: Bob rings Alice, who declines the first ring and lets
// the second one go unanswered.
TEST_F(RingManagerTest, TheDevelopmentServersColleagueRingsAndEndsDeclinedOrMissed) {
    FakeRingingColleague colleague(homeserver, directId, bob, alice,
                                   QStringLiteral("http://127.0.0.1:1/livekit"),
                                   FakeRingingColleague::Timing{1ms, 300ms, 1ms});
    colleague.setNow([this] { return clock->now().toMSecsSinceEpoch(); });
    QList<std::pair<QString, QString>> endings;
    QObject::connect(&colleague, &FakeRingingColleague::ringEnded,
                     [&endings](const QString &id, const QString &outcome) {
                         endings.append({id, outcome});
                     });
    // Alice's client sees the ring once her sync brings it with Bob's membership.
    const auto liveRing = [&](const QString &id) -> std::optional<Event> {
        const std::optional<Event> event = await(direct->getEventById(id));
        if (event && isActiveIncomingRing(*event, clock->now())) {
            return event;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(processEventsUntil([&] { return colleague.rings() == 1; }, 30000));
    const QString first = colleague.ringEventId();
    std::optional<Event> ring;
    ASSERT_TRUE(processEventsUntil([&] { return (ring = liveRing(first)).has_value(); }, 30000))
        << [&] {
               const std::optional<Event> e = await(direct->getEventById(first));
               return (e ? "found " : "missing ") +
                      std::to_string(e ? e->originServerTs.toMSecsSinceEpoch() : 0) + " now " +
                      std::to_string(clock->now().toMSecsSinceEpoch()) + " members " +
                      std::to_string(getCallMemberships(*direct, clock->now()).size()) + " " +
                      std::to_string(direct->states().size());
           }();
    ASSERT_TRUE(rings->addRing(*client, *ring));
    ASSERT_TRUE(await(sendCallDecline(*ring)));
    rings->end(*client, first, RingEndReason::declined);
    ASSERT_TRUE(processEventsUntil([&] { return endings.size() == 1; }, 30000));
    EXPECT_EQ(endings.at(0), std::pair(first, QStringLiteral("declined")));

    ASSERT_TRUE(processEventsUntil([&] { return colleague.rings() == 2; }, 30000));
    const QString second = colleague.ringEventId();
    ASSERT_TRUE(processEventsUntil([&] { return (ring = liveRing(second)).has_value(); }, 30000));
    ASSERT_TRUE(rings->addRing(*client, *ring));
    ASSERT_TRUE(processEventsUntil([&] { return endings.size() == 2; }, 30000));
    EXPECT_EQ(endings.at(1), std::pair(second, QStringLiteral("noAnswer")));
    // Unanswered, the ring runs out as missed.
    clock->advance(300ms);
    ASSERT_TRUE(processEventsUntil([&] { return ended.size() == 2; }));
    EXPECT_EQ(ended.at(0), std::pair(first, RingEndReason::declined));
    EXPECT_EQ(ended.at(1), std::pair(second, RingEndReason::missed));
}

// Alice takes the colleague's call and hangs up later: his summary tells of an answered call
// that lasted from her joining to her leaving, and her chat shows it as an incoming call.
TEST_F(RingManagerTest, TheDevelopmentServersColleagueSumsUpAnAnsweredCallAsEnded) {
    FakeRingingColleague colleague(homeserver, directId, bob, alice,
                                   QStringLiteral("http://127.0.0.1:1/livekit"),
                                   FakeRingingColleague::Timing{1ms, 10min, 10min, 10ms});
    QList<std::pair<QString, QString>> endings;
    QObject::connect(&colleague, &FakeRingingColleague::ringEnded,
                     [&endings](const QString &id, const QString &outcome) {
                         endings.append({id, outcome});
                     });
    ASSERT_TRUE(processEventsUntil([&] { return colleague.rings() == 1; }, 30000));
    const QString ringId = colleague.ringEventId();
    std::optional<Event> ring;
    ASSERT_TRUE(processEventsUntil(
        [&] { return (ring = await(direct->getEventById(ringId))).has_value(); }, 30000));
    const QString session =
        ring->content.value(QStringLiteral("com.zavivari.call.session_id")).toString();
    ASSERT_FALSE(session.isEmpty());
    const QString type = QStringLiteral("org.matrix.msc3401.call.member");
    const QString stateKey = QStringLiteral("_") + alice + QStringLiteral("_DEVICE_m.call");
    const QJsonObject membership{{"application", "m.call"},
                                 {"scope", "m.room"},
                                 {"device_id", "DEVICE"},
                                 {"expires", 3600000},
                                 {"focus_active", QJsonObject{{"type", "livekit"}}},
                                 {"com.zavivari.call.session_id", session}};
    await(client->setRoomStateWithKey(directId, type, stateKey, membership));
    // She hangs up: only then does he.
    const QString left = await(client->setRoomStateWithKey(directId, type, stateKey, {}));
    ASSERT_TRUE(processEventsUntil([&] { return endings.size() == 1; }, 30000));
    EXPECT_EQ(endings.at(0), std::pair(ringId, QStringLiteral("ended")));

    qint64 joinedAt = 0;
    qint64 leftAt = 0;
    QJsonObject summary;
    QString summaryId;
    for (const QJsonObject &event : homeserver.roomEvents(directId)) {
        if (event.value("type").toString() == type && event.value("sender").toString() == alice) {
            (event.value("event_id").toString() == left ? leftAt : joinedAt) =
                event.value("origin_server_ts").toInteger();
        }
        if (event.value("type").toString() == "com.zavivari.call.summary") {
            summary = event.value("content").toObject();
            summaryId = event.value("event_id").toString();
        }
    }
    EXPECT_EQ(summary.value("answered"), QJsonValue(true));
    EXPECT_EQ(summary.value("outcome"), QJsonValue("ended"));
    EXPECT_EQ(summary.value("duration_ms").toInteger(), leftAt - joinedAt);
    EXPECT_EQ(summary.value("m.relates_to").toObject().value("event_id").toString(), ringId);

    std::optional<Event> shown;
    ASSERT_TRUE(processEventsUntil(
        [&] { return (shown = await(direct->getEventById(summaryId))).has_value(); }, 30000));
    const CallSummary seen = CallSummary::fromEvent(*shown);
    EXPECT_EQ(seen.answered, std::optional<bool>(true));
    EXPECT_EQ(seen.outcome, std::optional<CallOutcome>(CallOutcome::ended));
    EXPECT_EQ(inLanguage(Language::english, [&] { return seen.title(); }),
              QStringLiteral("Incoming call"));
}

} // namespace
} // namespace zv
