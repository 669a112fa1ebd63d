#include "calls/call_membership_manager.h"
#include "client/client.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "support/gate.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using namespace std::chrono_literals;

const QString delayedPath =
    QStringLiteral("/_matrix/client/unstable/org.matrix.msc4140/delayed_events");
const QString ownKey = QStringLiteral("_@alice:localhost_DEV_m.call");

// A publication that first waits at the gate, when there is one.
QCoro::Task<void>
heldPublication(std::shared_ptr<Gate> gate,
                std::function<QCoro::Task<void>(std::chrono::milliseconds)> publish,
                std::chrono::milliseconds expiry) {
    if (gate) {
        co_await gate->wait();
    }
    co_await publish(expiry);
}

// An update of a delayed event that counts itself once it has ended, answered or not.
QCoro::Task<void>
countedUpdate(std::shared_ptr<int> ended,
              std::function<QCoro::Task<void>(QString, DelayedEventAction)> update, QString delayId,
              DelayedEventAction action) {
    std::exception_ptr failure;
    try {
        co_await update(std::move(delayId), action);
    } catch (...) {
        failure = std::current_exception();
    }
    ++*ended;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Alice (device DEV) in "Plans" with Bob, on a clock the test moves; the server records what
// the manager writes.
class CallMembershipManagerTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        seedServer();
        initAndSync();
        homeserver.server().clearRequests();
    }

    void TearDown() override {
        if (manager && !manager->stopped()) {
            try {
                await(manager->leave());
            } catch (const std::exception &) {
            }
        }
        manager.reset();
        SignedInRoomFixture::TearDown();
    }

    // What the server holds before the first sync.
    virtual void seedServer() {}

    std::shared_ptr<CallMembershipManager> makeManager() {
        const QList<LiveKitFocus> foci{
            LiveKitFocus{"livekit", "https://rtc.localhost/livekit/jwt", roomId}};
        manager = CallMembershipManager::create(
            callMembershipOperations(*client, roomId, foci, "session-1", CallIntent::voice), clock);
        return manager;
    }

    // The requests of the call membership and the delayed events, in order, each as method,
    // path after the room or the delayed-events prefix, the delay and the body.
    QStringList calls() const {
        QStringList found;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            QString path = request.decodedPath;
            if (path.startsWith(delayedPath)) {
                path = "delayed" + path.mid(delayedPath.size());
            } else if (path.contains("/state/org.matrix.msc3401.call.member/")) {
                path = "member/" + path.section('/', -1);
            } else {
                continue;
            }
            QString line = QString::fromLatin1(request.method) + " " + path;
            const QString delay = request.queryValue("org.matrix.msc4140.delay");
            if (!delay.isEmpty()) {
                line += " delay=" + delay;
            }
            const QJsonObject body = request.json();
            if (body.contains("expires")) {
                line += " expires=" + QString::number(body["expires"].toInteger());
            } else if (!request.body.isEmpty()) {
                line += " " + QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
            }
            found.append(line);
        }
        return found;
    }

    // One more keep-alive tick.
    void tick(std::chrono::milliseconds by = CallMembershipManager::keepAlivePeriod) {
        const int before = manager->finishedKeepAlives();
        clock->advance(by);
        ASSERT_TRUE(processEventsUntil([&] { return manager->finishedKeepAlives() > before; }));
    }

    QJsonObject ownState() const {
        return homeserver.stateEvent(roomId, "org.matrix.msc3401.call.member", ownKey)
            .value_or(QJsonObject())
            .value("content")
            .toObject();
    }

    // Every content the server has held under the own state key, oldest first.
    QList<QJsonObject> ownHistory() const {
        QList<QJsonObject> found;
        for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
            if (event.value("type") == "org.matrix.msc3401.call.member" &&
                event.value("state_key") == ownKey) {
                found.append(event.value("content").toObject());
            }
        }
        return found;
    }

    std::shared_ptr<CallMembershipManager> manager;
};

TEST_F(CallMembershipManagerTest,
       WithDelayedEventsTheLeaveIsRestartedAndTheMembershipWrittenFor4h) {
    homeserver.addDelayedEvent(session, roomId, "org.matrix.msc3401.call.member", ownKey, 120000,
                               {});
    homeserver.addDelayedEvent(session, roomId, "org.matrix.msc3401.call.member",
                               "_@alice:localhost_PHONE_m.call", 120000, {});
    makeManager();
    await(manager->start());
    EXPECT_EQ(calls(), (QStringList{"GET delayed", "POST delayed/syd_1 {\"action\":\"cancel\"}",
                                    "PUT member/" + ownKey + " delay=120000 {}",
                                    "PUT member/" + ownKey + " expires=14400000"}));
    ASSERT_EQ(manager->delayId(), "syd_3");
    const QJsonObject written = ownState();
    EXPECT_EQ(written["com.zavivari.call.session_id"], "session-1");
    EXPECT_EQ(written["membershipID"], "@alice:localhost:DEV");
    EXPECT_EQ(written["device_id"], "DEV");
    EXPECT_EQ(written["m.call.intent"], "voice");
    EXPECT_EQ(written["created_at"].toInteger(), clock->nowMs());
    EXPECT_EQ(written["focus_active"].toObject()["focus_selection"], "oldest_membership");
    // The other device's delayed leave stays.
    ASSERT_EQ(homeserver.delayedEvents().size(), 2);
    EXPECT_EQ(homeserver.delayedEvents().at(0).stateKey, "_@alice:localhost_PHONE_m.call");

    homeserver.server().clearRequests();
    for (int i = 0; i < 3; ++i) {
        tick();
    }
    const QString restart = "POST delayed/syd_3 {\"action\":\"restart\"}";
    EXPECT_EQ(calls(), (QStringList{restart, restart, restart}));

    // Three hours after the publication the membership is written again.
    homeserver.server().clearRequests();
    tick(3h);
    EXPECT_EQ(calls(), (QStringList{restart, "PUT member/" + ownKey + " expires=14400000"}));

    homeserver.server().clearRequests();
    await(manager->leave());
    EXPECT_EQ(calls(), (QStringList{"POST delayed/syd_3 {\"action\":\"send\"}"}));
    EXPECT_TRUE(ownState().isEmpty());
    // A stopped manager publishes nothing more.
    homeserver.server().clearRequests();
    clock->advance(60s);
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(CallMembershipManagerTest, AFailedSendOfTheLeaveWritesTheEmptyMembership) {
    makeManager();
    await(manager->start());
    ASSERT_FALSE(ownState().isEmpty());
    homeserver.server().enqueue("POST", delayedPath + "/" + *manager->delayId(),
                                ScriptedResponse::matrixError(400, "M_UNKNOWN", "No"));
    homeserver.server().clearRequests();
    await(manager->leave());
    EXPECT_EQ(calls(), (QStringList{"POST delayed/syd_1 {\"action\":\"send\"}",
                                    "PUT member/" + ownKey + " {}"}));
    EXPECT_TRUE(ownState().isEmpty());
}

TEST_F(CallMembershipManagerTest, WithoutDelayedEventsTheMembershipIsWrittenEvery30sFor120s) {
    homeserver.setDelayedEventsServed(false);
    makeManager();
    await(manager->start());
    EXPECT_FALSE(manager->delayId());
    EXPECT_EQ(calls(), (QStringList{"GET delayed", "GET delayed/scheduled",
                                    "PUT member/" + ownKey + " expires=120000"}));
    homeserver.server().clearRequests();
    tick();
    tick();
    EXPECT_EQ(calls().filter("PUT member"),
              (QStringList{"PUT member/" + ownKey + " expires=120000",
                           "PUT member/" + ownKey + " expires=120000"}));
    homeserver.server().clearRequests();
    await(manager->leave());
    EXPECT_EQ(calls(), (QStringList{"PUT member/" + ownKey + " {}"}));
}

TEST_F(CallMembershipManagerTest, ALeaveTheServerNoLongerKnowsIsScheduledAgainAndRepublished) {
    makeManager();
    await(manager->start());
    homeserver.server().enqueue("POST", delayedPath + "/syd_1",
                                ScriptedResponse::matrixError(404, "M_NOT_FOUND", "Gone"));
    homeserver.server().clearRequests();
    tick();
    EXPECT_EQ(calls(), (QStringList{"POST delayed/syd_1 {\"action\":\"restart\"}", "GET delayed",
                                    "POST delayed/syd_1 {\"action\":\"cancel\"}",
                                    "PUT member/" + ownKey + " delay=120000 {}",
                                    "PUT member/" + ownKey + " expires=14400000"}));
    EXPECT_EQ(manager->delayId(), "syd_2");
}

TEST_F(CallMembershipManagerTest, AStopWhileTheFirstPublicationIsUnderWayTakesItBack) {
    // The membership's answer waits; the delayed leave and the empty membership go through.
    Responder held;
    homeserver.server().routeDeferred(
        "PUT", "/_matrix/client/v3/rooms/{roomId}/state/{eventType}/{stateKey}",
        [&](const RecordedRequest &request, Responder responder) {
            if (!request.queryValue("org.matrix.msc4140.delay").isEmpty()) {
                const QString id = homeserver.addDelayedEvent(
                    session, roomId, "org.matrix.msc3401.call.member", ownKey, 120000, {});
                responder.respond(ScriptedResponse::json(QJsonObject{{"delay_id", id}}));
            } else if (request.json().contains("expires")) {
                held = responder;
            } else {
                responder.respond(ScriptedResponse::json(QJsonObject{{"event_id", "$leave"}}));
            }
        });
    makeManager();
    auto starting = manager->start();
    ASSERT_TRUE(processEventsUntil([&] { return held.connected(); }));
    auto leaving = manager->leave();
    held.respond(ScriptedResponse::json(QJsonObject{{"event_id", "$member"}}));
    await(std::move(starting));
    await(std::move(leaving));
    const QStringList sent = calls();
    ASSERT_GE(sent.size(), 2);
    EXPECT_EQ(sent.mid(sent.size() - 2), (QStringList{"POST delayed/syd_1 {\"action\":\"send\"}",
                                                      "PUT member/" + ownKey + " {}"}));
    EXPECT_TRUE(homeserver.delayedEvents().isEmpty());
    homeserver.server().clearRequests();
    clock->advance(60s);
    EXPECT_TRUE(calls().isEmpty());
}

// A new join's manager writes over the earlier one's membership and takes over its delayed
// leave: neither the empty content nor a second delayed leave ever reaches the server, and
// the earlier manager writes no more.
TEST_F(CallMembershipManagerTest, AReplacingManagerWritesOverTheMembershipAndNeverEmptiesIt) {
    const QString member = "PUT member/" + ownKey;
    const QString restart = "POST delayed/{earlier} {\"action\":\"restart\"}";
    struct Case {
        const char *name;
        bool delayedEvents;
        // The server answers the restart of the earlier leave as if it no longer held it.
        bool earlierLeaveUnknown;
        QStringList expected;
        qsizetype delayedLeft;
    };
    const QList<Case> cases{
        {"with delayed events: the earlier leave is restarted",
         true,
         false,
         {restart, member + " expires=14400000"},
         1},
        {"the earlier leave is unknown: the stale one is cancelled and a new one scheduled",
         true,
         true,
         {restart, "GET delayed", "POST delayed/{earlier} {\"action\":\"cancel\"}",
          member + " delay=120000 {}", member + " expires=14400000"},
         1},
        {"without delayed events",
         false,
         false,
         {"GET delayed", "GET delayed/scheduled", member + " expires=120000"},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        homeserver.setDelayedEventsServed(c.delayedEvents);
        std::shared_ptr<CallMembershipManager> earlier = makeManager();
        await(earlier->start());
        ASSERT_FALSE(ownState().isEmpty());
        const qsizetype writtenBefore = ownHistory().size();
        homeserver.server().clearRequests();
        const QString earlierId = earlier->delayId().value_or("none");
        if (c.earlierLeaveUnknown) {
            homeserver.server().enqueue(
                "POST", delayedPath + "/" + earlierId,
                ScriptedResponse::matrixError(404, "M_NOT_FOUND", "Delayed event not found"));
        }
        makeManager();
        await(manager->startReplacing(earlier));
        QStringList expected = c.expected;
        expected.replaceInStrings("{earlier}", earlierId);
        EXPECT_EQ(calls(), expected);
        EXPECT_TRUE(earlier->stopped());
        EXPECT_TRUE(earlier->replaced());
        EXPECT_FALSE(earlier->delayId());
        const QList<FakeHomeserver::DelayedEvent> held = homeserver.delayedEvents();
        ASSERT_EQ(held.size(), c.delayedLeft);
        if (!held.isEmpty()) {
            EXPECT_EQ(manager->delayId(), held.first().delayId);
        }

        // Leaving the earlier one, and its timer's ticks, write nothing; the new one goes on
        // with the one delayed leave.
        homeserver.server().clearRequests();
        await(earlier->leave());
        EXPECT_TRUE(calls().isEmpty());
        tick();
        for (const QString &call : calls()) {
            EXPECT_FALSE(call.contains("send")) << call.toStdString();
            EXPECT_FALSE(call.endsWith(" {}")) << call.toStdString();
        }
        EXPECT_EQ(homeserver.delayedEvents().size(), c.delayedLeft);
        const QList<QJsonObject> written = ownHistory().mid(writtenBefore);
        ASSERT_FALSE(written.isEmpty());
        for (const QJsonObject &content : written) {
            EXPECT_FALSE(content.isEmpty()) << "the membership was emptied";
        }
        await(manager->leave());
        EXPECT_TRUE(ownState().isEmpty());
        EXPECT_TRUE(homeserver.delayedEvents().isEmpty());
        homeserver.server().clearRequests();
    }
}

// A leave while the new manager is still taking over sends the delayed leave it takes over.
TEST_F(CallMembershipManagerTest, ALeaveDuringTheTakeOverSendsTheTakenOverLeave) {
    const QList<LiveKitFocus> foci{
        LiveKitFocus{"livekit", "https://rtc.localhost/livekit/jwt", roomId}};
    CallMembershipOperations operations =
        callMembershipOperations(*client, roomId, foci, "session-1", CallIntent::voice);
    // The earlier manager's second publication waits at the gate, and the take-over for it.
    auto gate = std::make_shared<Gate>();
    auto publications = std::make_shared<int>(0);
    operations.publish = [gate, publications,
                          publish = operations.publish](std::chrono::milliseconds expiry) {
        return heldPublication(++*publications > 1 ? gate : nullptr, publish, expiry);
    };
    std::shared_ptr<CallMembershipManager> earlier =
        CallMembershipManager::create(std::move(operations), clock);
    await(earlier->start());
    const QString earlierId = *earlier->delayId();
    clock->advance(3h);
    ASSERT_TRUE(processEventsUntil([&] { return *publications == 2; }));
    homeserver.server().clearRequests();
    makeManager();
    auto replacing = manager->startReplacing(earlier);
    auto leaving = manager->leave();
    ASSERT_TRUE(processEventsUntil([&] { return earlier->stopped(); }));
    EXPECT_TRUE(calls().isEmpty());
    gate->open();
    await(std::move(leaving));
    await(std::move(replacing));
    const QString member = "PUT member/" + ownKey;
    EXPECT_EQ(calls(), (QStringList{member + " expires=14400000",
                                    "POST delayed/" + earlierId + " {\"action\":\"send\"}"}));
    EXPECT_TRUE(ownState().isEmpty());
    EXPECT_TRUE(homeserver.delayedEvents().isEmpty());
}

// A keep-alive of the earlier manager that is still on its way when the new one takes over
// lands before the new membership and is not taken back.
TEST_F(CallMembershipManagerTest, AnEarlierPublicationOnItsWayIsNotTakenBackByTheHandOver) {
    const QList<LiveKitFocus> foci{
        LiveKitFocus{"livekit", "https://rtc.localhost/livekit/jwt", roomId}};
    CallMembershipOperations operations =
        callMembershipOperations(*client, roomId, foci, "session-1", CallIntent::voice);
    // The earlier manager's second publication waits at the gate.
    auto gate = std::make_shared<Gate>();
    auto publications = std::make_shared<int>(0);
    operations.publish = [gate, publications,
                          publish = operations.publish](std::chrono::milliseconds expiry) {
        return heldPublication(++*publications > 1 ? gate : nullptr, publish, expiry);
    };
    std::shared_ptr<CallMembershipManager> earlier =
        CallMembershipManager::create(std::move(operations), clock);
    await(earlier->start());
    clock->advance(3h);
    ASSERT_TRUE(processEventsUntil([&] { return *publications == 2; }));
    homeserver.server().clearRequests();
    makeManager();
    auto replacing = manager->startReplacing(earlier);
    ASSERT_TRUE(processEventsUntil([&] { return earlier->stopped(); }));
    EXPECT_TRUE(calls().isEmpty()) << "the new one waits for the earlier write";
    gate->open();
    await(std::move(replacing));
    const QString member = "PUT member/" + ownKey;
    EXPECT_EQ(calls(), (QStringList{member + " expires=14400000",
                                    "POST delayed/syd_1 {\"action\":\"restart\"}",
                                    member + " expires=14400000"}));
    for (const QJsonObject &content : ownHistory()) {
        EXPECT_FALSE(content.isEmpty()) << "the membership was emptied";
    }
    EXPECT_EQ(homeserver.delayedEvents().size(), 1);
}

// The earlier manager's keep-alive is restarting the delayed leave when the new one takes over,
// and the server answers only after the take-over has stopped waiting for it (8 s) and the new
// membership is written. The new manager goes on with the same delayed leave; the restart the
// server carries out late neither empties nor replaces the new membership, nor cancels or sends
// the leave, and the new one keeps it alive.
TEST_F(CallMembershipManagerTest, AnEarlierRestartAnsweredAfterTheHandOverLeavesTheNewMembership) {
    const QList<LiveKitFocus> foci{
        LiveKitFocus{"livekit", "https://rtc.localhost/livekit/jwt", roomId}};
    CallMembershipOperations operations =
        callMembershipOperations(*client, roomId, foci, "session-1", CallIntent::voice);
    auto updatesEnded = std::make_shared<int>(0);
    operations.update = [updatesEnded, update = operations.update](QString delayId,
                                                                   DelayedEventAction action) {
        return countedUpdate(updatesEnded, update, std::move(delayId), action);
    };
    std::shared_ptr<CallMembershipManager> earlier =
        CallMembershipManager::create(std::move(operations), clock);
    await(earlier->start());
    const QString leaveId = earlier->delayId().value_or("none");
    homeserver.setDelayedEventUpdatesHeld(true);
    clock->advance(CallMembershipManager::keepAlivePeriod);
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldDelayedEventUpdateCount() == 1; }));
    homeserver.setDelayedEventUpdatesHeld(false);
    homeserver.server().clearRequests();

    makeManager();
    auto replacing = manager->startReplacing(earlier);
    ASSERT_TRUE(processEventsUntil([&] { return earlier->stopped(); }));
    EXPECT_TRUE(calls().isEmpty()) << "the new one waits for the earlier keep-alive";
    clock->advance(CallMembershipManager::stepTimeout);
    await(std::move(replacing));
    const QString member = "PUT member/" + ownKey;
    const QString restart = "POST delayed/" + leaveId + " {\"action\":\"restart\"}";
    EXPECT_EQ(calls(), (QStringList{restart, member + " expires=14400000"}));
    const QJsonObject written = ownState();
    EXPECT_EQ(written["created_at"].toInteger(), clock->nowMs());
    const qsizetype writtenBefore = ownHistory().size();

    // The earlier restart lands now; its answer reaches the earlier manager.
    EXPECT_EQ(*updatesEnded, 0) << "the earlier restart is still unanswered";
    homeserver.releaseDelayedEventUpdates();
    ASSERT_TRUE(processEventsUntil([&] { return *updatesEnded == 1; }));
    homeserver.server().clearRequests();
    tick();
    EXPECT_EQ(calls(), QStringList{restart}) << "the new one keeps the leave, writes nothing yet";
    EXPECT_EQ(ownHistory().size(), writtenBefore);
    EXPECT_EQ(ownState(), written);
    EXPECT_EQ(manager->delayId(), leaveId);
    const QList<FakeHomeserver::DelayedEvent> held = homeserver.delayedEvents();
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held.first().delayId, leaveId);
    EXPECT_TRUE(held.first().content.isEmpty());
}

// The earlier manager, whose server then held no delayed leave, is writing its 120 s membership
// when the new one takes over, and the write goes out only after the take-over has stopped
// waiting for it (8 s) and the new one has written its 4 h membership over a new delayed leave.
// Left so, the room would hold the 120 s membership that nobody renews for 3 h, and see this
// device leave the call after 2 minutes; the new manager writes its own again.
TEST_F(CallMembershipManagerTest, AnEarlierWriteLandingAfterTheHandOverIsWrittenOver) {
    homeserver.setDelayedEventsServed(false);
    const QList<LiveKitFocus> foci{
        LiveKitFocus{"livekit", "https://rtc.localhost/livekit/jwt", roomId}};
    CallMembershipOperations operations =
        callMembershipOperations(*client, roomId, foci, "session-1", CallIntent::voice);
    // The earlier manager's second publication waits at the gate.
    auto gate = std::make_shared<Gate>();
    auto publications = std::make_shared<int>(0);
    operations.publish = [gate, publications,
                          publish = operations.publish](std::chrono::milliseconds expiry) {
        return heldPublication(++*publications > 1 ? gate : nullptr, publish, expiry);
    };
    std::shared_ptr<CallMembershipManager> earlier =
        CallMembershipManager::create(std::move(operations), clock);
    await(earlier->start());
    clock->advance(CallMembershipManager::keepAlivePeriod);
    ASSERT_TRUE(processEventsUntil([&] { return *publications == 2; }));
    homeserver.setDelayedEventsServed(true);
    homeserver.server().clearRequests();

    makeManager();
    auto replacing = manager->startReplacing(earlier);
    ASSERT_TRUE(processEventsUntil([&] { return earlier->stopped(); }));
    clock->advance(CallMembershipManager::stepTimeout);
    await(std::move(replacing));
    const QString member = "PUT member/" + ownKey;
    EXPECT_EQ(calls(), (QStringList{"GET delayed", member + " delay=120000 {}",
                                    member + " expires=14400000"}));
    const QString leaveId = manager->delayId().value_or("none");

    homeserver.server().clearRequests();
    gate->open();
    const QString restart = "POST delayed/" + leaveId + " {\"action\":\"restart\"}";
    ASSERT_TRUE(processEventsUntil([&] { return calls().size() == 3; }))
        << calls().join(", ").toStdString();
    EXPECT_EQ(calls(),
              (QStringList{member + " expires=120000", restart, member + " expires=14400000"}));
    EXPECT_EQ(ownState()["expires"].toInteger(), 14400000);
    for (const QJsonObject &content : ownHistory()) {
        EXPECT_FALSE(content.isEmpty()) << "the membership was emptied";
    }
    ASSERT_EQ(homeserver.delayedEvents().size(), 1);
    EXPECT_EQ(homeserver.delayedEvents().first().delayId, leaveId);
}

TEST_F(CallMembershipManagerTest, StaleLeavesArePagedUntilAnEmptyNextBatch) {
    homeserver.setDelayedEventsPageSize(1);
    homeserver.addDelayedEvent(session, "!elsewhere:localhost", "org.matrix.msc3401.call.member",
                               ownKey, 120000, {});
    homeserver.addDelayedEvent(session, roomId, "m.room.topic", "", 1000, {});
    homeserver.addDelayedEvent(session, roomId, "org.matrix.msc3401.call.member", ownKey, 120000,
                               {});
    await(cancelStaleDelayedCallLeaves(*client));
    EXPECT_EQ(homeserver.server().requestCount(delayedPath), 4);
    ASSERT_EQ(homeserver.delayedEvents().size(), 1);
    EXPECT_EQ(homeserver.delayedEvents().at(0).type, "m.room.topic");
}

// An earlier run of this device left memberships and a delayed leave behind.
class CallMembershipLeftoversTest : public CallMembershipManagerTest {
protected:
    void seedServer() override {
        const qint64 now = clock->nowMs();
        const QJsonObject focus{{"type", "livekit"}};
        homeserver.appendEvent(roomId, alice, "org.matrix.msc3401.call.member",
                               {{"device_id", "DEV"},
                                {"expires", 120000},
                                {"focus_active", focus},
                                {"created_at", now}},
                               ownKey);
        homeserver.appendEvent(roomId, alice, "org.matrix.msc3401.call.member",
                               {{"membershipID", "@alice:localhost:DEV"}, {"focus_active", focus}},
                               "_@alice:localhost_DEV_old");
        homeserver.appendEvent(
            roomId, alice, "org.matrix.msc3401.call.member",
            {{"device_id", "PHONE"}, {"expires", 120000}, {"focus_active", focus}},
            "_@alice:localhost_PHONE_m.call");
        homeserver.appendEvent(roomId, bob, "org.matrix.msc3401.call.member",
                               {{"device_id", "DEV"}, {"expires", 120000}, {"focus_active", focus}},
                               "_@bob:localhost_DEV_m.call");
        homeserver.addDelayedEvent(session, roomId, "org.matrix.msc3401.call.member", ownKey,
                                   120000, {});
    }
};

TEST_F(CallMembershipLeftoversTest, StartUpEmptiesOnlyThisDevicesLeftovers) {
    homeserver.server().clearRequests();
    await(clearStaleCallMemberships(*client));
    EXPECT_EQ(calls(), (QStringList{"GET delayed", "POST delayed/syd_1 {\"action\":\"cancel\"}",
                                    "PUT member/" + ownKey + " {}",
                                    "PUT member/_@alice:localhost_DEV_old {}"}));
    EXPECT_TRUE(homeserver.delayedEvents().isEmpty());
    EXPECT_FALSE(
        homeserver
            .stateEvent(roomId, "org.matrix.msc3401.call.member", "_@alice:localhost_PHONE_m.call")
            ->value("content")
            .toObject()
            .isEmpty());
}

// As the app runs it: memberships are preloaded state, and the client starts again from its
// store, its rooms holding only that state.
class CallMembershipLeftoversAtStartTest : public CallMembershipLeftoversTest {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = CallMembershipLeftoversTest::clientOptions();
        options.importantStateEvents.insert(QStringLiteral("org.matrix.msc3401.call.member"));
        return options;
    }

    void seedServer() override {
        CallMembershipLeftoversTest::seedServer();
        quietRoomId = homeserver.createRoom(alice, {bob}, QStringLiteral("Quiet"));
    }

    void startFromStore() {
        await(client->dispose());
        client.reset();
        makeClient(openDatabase());
        await(client->init());
        ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() >= 1; }));
        homeserver.server().clearRequests();
    }

    QString quietRoomId;
};

TEST_F(CallMembershipLeftoversAtStartTest,
       OnlyRoomsWithMembershipsAreLookedAtAndNoneLoadsItsState) {
    startFromStore();
    await(clearStaleCallMemberships(*client));

    EXPECT_EQ(calls(), (QStringList{"GET delayed", "POST delayed/syd_1 {\"action\":\"cancel\"}",
                                    "PUT member/" + ownKey + " {}",
                                    "PUT member/_@alice:localhost_DEV_old {}"}));
    for (const QString &id : {roomId, quietRoomId}) {
        const std::shared_ptr<Room> stored = client->getRoomById(id);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->partial()) << qPrintable(id);
    }
}

} // namespace
} // namespace zv
