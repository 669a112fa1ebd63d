#include "api/matrix_names.h"
#include "calls/call_event_contents.h"
#include "calls/call_view_state.h"
#include "calls/group_call_controller.h"
#include "calls/loopback_call_engine.h"
#include "client/open_client_database.h"
#include "encryption/encryption.h"
#include "encryption/encryption_factory.h"
#include "room/call_summary.h"
#include "services/settings_store.h"
#include "support/fake_media_server.h"
#include "support/signed_in_client_fixture.h"
#include "support/stored_session.h"

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

const QString aliceId = QStringLiteral("@alice:localhost");
const QString bobId = QStringLiteral("@bob:localhost");

// What the sounds of a call asked for, in order.
class RecordingSoundOutput : public CallSoundOutput {
public:
    void play(const QString &name, bool loop) override {
        played.append(name + (loop ? QStringLiteral(" loop") : QString()));
    }
    void stop() override { played.append(QStringLiteral("stop")); }
    void playEnd(const QString &name) override { ends.append(name); }

    QStringList played;
    QStringList ends;
};

// Alice (DEV) and Bob (BOB) in a direct chat, each signed in with encryption, with one
// media server and one loopback media engine between them.
class GroupCallControllerTest : public SignedInClientFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.createEncryption = encryptionFactory(environment.credentialStore);
        // As the app's clients: call memberships are kept in every room.
        options.importantStateEvents.insert(eventType::callMember);
        return options;
    }

    void SetUp() override {
        SignedInClientFixture::SetUp();
        homeserver.addUser(bobId, QStringLiteral("pw"));
        const FakeSession bobSession = homeserver.createSession(bobId, QStringLiteral("BOB"));
        auto database = await(openClientDatabase(QStringLiteral("bob"), environment));
        await(database->insertClient(storedSession(homeserver, bobSession)));
        bobClient =
            std::make_shared<Client>(QStringLiteral("bob"), std::move(database), clientOptions());
        await(bobClient->init());
        ASSERT_TRUE(processEventsUntil([&] {
            return homeserver.deviceKeys(aliceId, "DEV").has_value() &&
                   homeserver.deviceKeys(bobId, "BOB").has_value();
        }));
        roomId = homeserver.createDirectChat(aliceId, bobId);
        ASSERT_TRUE(processEventsUntil([&] {
            return client->getRoomById(roomId) && bobClient->getRoomById(roomId) &&
                   client->getRoomById(roomId)->directChatPartnerId() == bobId &&
                   bobClient->getRoomById(roomId)->directChatPartnerId() == aliceId;
        }));
        aliceSettings = await(SettingsStore::open(dir.filePath(QStringLiteral("a.json"))));
        bobSettings = await(SettingsStore::open(dir.filePath(QStringLiteral("b.json"))));
        aliceHistory = std::make_unique<CallHistoryStore>(*aliceSettings, aliceId);
        bobHistory = std::make_unique<CallHistoryStore>(*bobSettings, bobId);
    }

    // Closes the call and waits for its group summary, which goes once nobody is left.
    void closeAndSettle(GroupCallController &controller) {
        await(controller.close());
        if (GroupCallSummaryWatcher *watcher = controller.summaryWatcher()) {
            EXPECT_TRUE(processEventsUntil([&] { return watcher->finished(); }, 30000));
        }
    }

    void TearDown() override {
        for (GroupCallController *controller : {alice.get(), bob.get()}) {
            if (controller) {
                closeAndSettle(*controller);
            }
        }
        alice.reset();
        bob.reset();
        if (bobClient) {
            await(bobClient->dispose());
        }
        SignedInClientFixture::TearDown();
    }

    GroupCallSetup setupFor(Client *of, CallHistoryStore &history,
                            std::shared_ptr<CallSoundOutput> sounds, QString inRoom = {}) {
        GroupCallSetup setup;
        setup.client = of;
        setup.room = of->getRoomById(inRoom.isEmpty() ? roomId : inRoom);
        setup.history = &history;
        setup.engine = &engine;
        setup.clock = clock;
        setup.sounds = std::move(sounds);
        const QString url = media.serviceUrl();
        setup.authorisation.discover = [url]() -> QCoro::Task<QStringList> {
            co_return QStringList{url};
        };
        setup.authorisation.hostRule.allowLoopback = true;
        return setup;
    }

    // A group Alice and Bob are in, as Alice's client has it.
    QString makeGroup() {
        const QString id = homeserver.createRoom(aliceId, {bobId}, QStringLiteral("Team"));
        EXPECT_TRUE(processEventsUntil([&] { return client->getRoomById(id) != nullptr; }));
        return id;
    }

    // Alice's call, started and waited for until it is connected.
    std::unique_ptr<GroupCallController> connectedAliceCall(const QString &inRoom = {}) {
        GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds, inRoom);
        setup.onClosed = [this] { ++aliceClosed; };
        auto controller = std::make_unique<GroupCallController>(setup);
        EXPECT_TRUE(processEventsUntil(
            [&] {
                return controller->mediaRoom() && !controller->mediaState().connecting &&
                       controller->mediaRoom()->connectionState() == CallConnectionState::connected;
            },
            30000));
        return controller;
    }

    QList<QJsonObject> eventsOf(const QString &type, QString inRoom = {}) const {
        QList<QJsonObject> found;
        for (const QJsonObject &event : homeserver.roomEvents(inRoom.isEmpty() ? roomId : inRoom)) {
            if (event.value("type").toString() == type) {
                found.append(event);
            }
        }
        return found;
    }

    LoopbackMediaRoom *loopbackOf(GroupCallController &controller) {
        return static_cast<LoopbackMediaRoom *>(controller.mediaRoom());
    }

    std::shared_ptr<Client> bobClient;
    QString roomId;
    FakeMediaServer media{homeserver};
    LoopbackCallEngine engine;
    std::unique_ptr<SettingsStore> aliceSettings;
    std::unique_ptr<SettingsStore> bobSettings;
    std::unique_ptr<CallHistoryStore> aliceHistory;
    std::unique_ptr<CallHistoryStore> bobHistory;
    std::shared_ptr<RecordingSoundOutput> aliceSounds = std::make_shared<RecordingSoundOutput>();
    std::shared_ptr<RecordingSoundOutput> bobSounds = std::make_shared<RecordingSoundOutput>();
    std::unique_ptr<GroupCallController> alice;
    std::unique_ptr<GroupCallController> bob;
    int aliceClosed = 0;
};

TEST_F(GroupCallControllerTest, AliceCallsBobWhoAnswersBothDecryptAndBothHangUp) {
    GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds);
    setup.onClosed = [this] { ++aliceClosed; };
    alice = std::make_unique<GroupCallController>(setup);
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().ringing(); }, 30000));

    // What the server was given: the delayed leave, the membership, the ring aimed at Bob.
    ASSERT_EQ(homeserver.delayedEvents().size(), 1);
    const std::optional<QJsonObject> membership = homeserver.stateEvent(
        roomId, eventType::callMember, QStringLiteral("_@alice:localhost_DEV_m.call"));
    ASSERT_TRUE(membership);
    EXPECT_EQ(membership->value("content").toObject().value("device_id"), "DEV");
    const QList<QJsonObject> rings = eventsOf(eventType::rtcNotification);
    ASSERT_EQ(rings.size(), 1);
    const QJsonObject ring = rings.at(0).value("content").toObject();
    EXPECT_EQ(ring.value("notification_type"), "ring");
    EXPECT_EQ(ring.value("m.mentions").toObject().value("user_ids").toArray(), QJsonArray{bobId});
    EXPECT_EQ(aliceSounds->played.last(), "call_wait loop");

    // Bob answers the ring.
    const std::shared_ptr<Room> bobRoom = bobClient->getRoomById(roomId);
    const QString ringId = rings.at(0).value("event_id").toString();
    const bool seen =
        processEventsUntil([&] { return getCallMemberships(*bobRoom, clock->now()).size() == 1; });
    ASSERT_TRUE(seen);
    GroupCallSetup bobSetup = setupFor(bobClient.get(), *bobHistory, bobSounds);
    bobSetup.ringEvent = await(bobRoom->getEventById(ringId));
    ASSERT_TRUE(bobSetup.ringEvent);
    bob = std::make_unique<GroupCallController>(bobSetup);

    // Keys went over Olm both ways, and each decrypts the other's frames.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            LoopbackMediaRoom *a = loopbackOf(*alice);
            LoopbackMediaRoom *b = loopbackOf(*bob);
            return a && b && a->decryptedFrames(bobId + ":BOB") > 0 &&
                   b->decryptedFrames(aliceId + ":DEV") > 0;
        },
        30000));
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().answeredAt().has_value(); }));
    EXPECT_FALSE(alice->ringState().ringing());
    EXPECT_TRUE(loopbackOf(*bob)->lastFrame(aliceId + ":DEV").startsWith("microphone frame"));
    EXPECT_TRUE(alice->undecryptableParticipants().isEmpty());
    const auto handOf = [&](const QString &userId) { return alice->isHandRaised(userId); };
    const QList<CallParticipantRow> rows = buildCallParticipantRows(
        *client->getRoomById(roomId), alice->mediaRoom(), clock->now(), handOf);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).userId, bobId) << "the others first, then the own row";
    EXPECT_TRUE(rows.at(0).microphoneOn);
    EXPECT_FALSE(rows.at(0).cameraOn);
    EXPECT_EQ(rows.at(1).userId, aliceId);

    // Bob hangs up; Alice's call ends with him.
    clock->advance(42s);
    await(bob->close());
    ASSERT_TRUE(processEventsUntil([&] { return aliceClosed == 1; }, 30000));
    await(alice->close());

    const QList<QJsonObject> summaries = eventsOf(eventType::companyCallSummary);
    ASSERT_EQ(summaries.size(), 1);
    const QJsonObject summary = summaries.at(0).value("content").toObject();
    EXPECT_EQ(summaries.at(0).value("sender"), aliceId);
    EXPECT_EQ(summary.value("answered"), true);
    EXPECT_EQ(summary.value("outcome"), "ended");
    EXPECT_EQ(summary.value("duration_ms").toInteger(), 42000);
    EXPECT_EQ(summary.value("m.relates_to").toObject().value("event_id"), ringId);

    ASSERT_EQ(aliceHistory->entries().size(), 1);
    EXPECT_EQ(aliceHistory->entries().at(0).direction, CallDirection::outgoing);
    EXPECT_EQ(aliceHistory->entries().at(0).duration, 42s);
    ASSERT_EQ(bobHistory->entries().size(), 1);
    EXPECT_EQ(bobHistory->entries().at(0).direction, CallDirection::incoming);
    EXPECT_EQ(aliceSounds->ends, QStringList{"call_end"});
    EXPECT_EQ(GroupCallController::liveControllerCount(), 0);
}

TEST_F(GroupCallControllerTest, ARingThatCannotBeSentStillEndsUnansweredAfter45Seconds) {
    homeserver.server().enqueue(
        "PUT", "/_matrix/client/v3/rooms/{roomId}/send/org.matrix.msc4075.rtc.notification/{txnId}",
        ScriptedResponse::matrixError(403, "M_FORBIDDEN", "No rings here"));
    alice = connectedAliceCall();
    EXPECT_FALSE(alice->notificationEventId());
    ASSERT_TRUE(alice->ringState().ringing());
    clock->advance(45s);
    EXPECT_EQ(alice->ringState().outcome(), CallOutcome::noAnswer);
    clock->advance(2s);
    ASSERT_TRUE(processEventsUntil([&] { return aliceClosed == 1; }));
    await(alice->close());
    EXPECT_EQ(aliceSounds->ends, QStringList{"call_end"});
}

TEST_F(GroupCallControllerTest, TheScreenStaysAwakeUntilTheLastCallIsTornDown) {
    QList<bool> awake;
    GroupCallController::setScreenWakeLock([&awake](bool on) { awake.append(on); });
    alice = connectedAliceCall();
    auto second = connectedAliceCall(makeGroup());
    EXPECT_EQ(awake, QList<bool>{true});
    EXPECT_EQ(GroupCallController::liveControllerCount(), 2);
    await(alice->close());
    EXPECT_EQ(awake, QList<bool>{true});
    closeAndSettle(*second);
    EXPECT_EQ(awake, (QList<bool>{true, false}));
    GroupCallController::setScreenWakeLock({});
}

TEST_F(GroupCallControllerTest, AHungTeardownStepStopsAt8SecondsWithTheRowWrittenBefore) {
    alice = connectedAliceCall();
    engine.setDisconnectsHeld(true);
    clock->advance(3s);
    bool closed = false;
    auto closing = [](GroupCallController &c, bool &done) -> QCoro::Task<void> {
        co_await c.close();
        done = true;
    };
    runDetached(closing(*alice, closed));
    ASSERT_TRUE(processEventsUntil([&] { return engine.heldDisconnects() == 1; }));
    ASSERT_EQ(aliceHistory->entries().size(), 1);
    EXPECT_EQ(aliceHistory->entries().at(0).direction, CallDirection::outgoing);
    EXPECT_FALSE(closed);
    clock->advance(8s);
    ASSERT_TRUE(processEventsUntil([&] { return closed; }));
    EXPECT_EQ(GroupCallController::liveControllerCount(), 0);
    engine.setDisconnectsHeld(false);
    ASSERT_TRUE(processEventsUntil([&] { return engine.heldDisconnects() == 0; }));
}

TEST_F(GroupCallControllerTest, AServerMuteIsAModeratorNoticeAndAnOwnMuteIsNot) {
    alice = connectedAliceCall(makeGroup());
    ASSERT_TRUE(alice->isMicrophoneOn());
    int mutes = 0;
    QObject::connect(alice->mediaRoom(), &CallMediaRoom::trackMuted, alice.get(),
                     [&mutes] { ++mutes; });
    await(alice->toggleMicrophone());
    ASSERT_TRUE(processEventsUntil([&] { return mutes == 1; }));
    EXPECT_FALSE(alice->isMicrophoneOn());
    EXPECT_FALSE(alice->moderationNotice());
    await(alice->toggleMicrophone());
    ASSERT_TRUE(alice->isMicrophoneOn());
    engine.muteByServer(aliceId + ":DEV", CallTrackSource::microphone);
    ASSERT_TRUE(processEventsUntil([&] { return alice->moderationNotice().has_value(); }));
    EXPECT_EQ(alice->moderationNotice(), CallModerationEvent::muted);
    EXPECT_FALSE(alice->isMicrophoneOn());
}

TEST_F(GroupCallControllerTest, ARaisedHandSurvivesARepublishOfTheMembership) {
    const QString group = makeGroup();
    alice = connectedAliceCall(group);
    ASSERT_TRUE(await(alice->raiseHand()));
    ASSERT_TRUE(processEventsUntil([&] { return alice->isHandRaised(aliceId); }));
    // The membership is written again, as its keep-alive does.
    const QString stateKey = QStringLiteral("_@alice:localhost_DEV_m.call");
    const QJsonObject content =
        homeserver.stateEvent(group, eventType::callMember, stateKey)->value("content").toObject();
    const QString rewritten =
        homeserver.appendEvent(group, aliceId, eventType::callMember, content, stateKey);
    const std::shared_ptr<Room> room = client->getRoomById(group);
    ASSERT_TRUE(processEventsUntil([&] {
        const RoomEvent *state = room->stateEvent(eventType::callMember, stateKey);
        return state && state->full() && state->full()->eventId == rewritten;
    }));
    ASSERT_TRUE(processEventsUntil([&] { return alice->isHandRaised(aliceId); }));
    ASSERT_TRUE(
        processEventsUntil([&] { return eventsOf(eventType::reaction, group).size() == 2; }));
    EXPECT_EQ(eventsOf(eventType::reaction, group)
                  .at(1)
                  .value("content")
                  .toObject()
                  .value("m.relates_to")
                  .toObject()
                  .value("event_id"),
              homeserver.stateEvent(group, eventType::callMember, stateKey)->value("event_id"));
}

TEST_F(GroupCallControllerTest, AnUnchangedSetSendsNothingAndALeaverBringsTheNextKeyIndex) {
    const QString group = makeGroup();
    const QString bobKey = QStringLiteral("_@bob:localhost_BOB_m.call");
    QJsonObject bobMembership{
        {"application", "m.call"},
        {"call_id", ""},
        {"scope", "m.room"},
        {"device_id", "BOB"},
        {"expires", 4 * 3600 * 1000},
        {"created_at", clock->nowMs()},
        {"focus_active",
         QJsonObject{{"type", "livekit"}, {"focus_selection", "oldest_membership"}}},
        {"foci_preferred", QJsonArray{}},
        {"membershipID", QString(bobId + ":BOB")}};
    homeserver.appendEvent(group, bobId, eventType::callMember, bobMembership, bobKey);
    const std::shared_ptr<Room> room = client->getRoomById(group);
    ASSERT_TRUE(
        processEventsUntil([&] { return getCallMemberships(*room, clock->now()).size() == 1; }));
    const QString toDevice = QStringLiteral("/_matrix/client/v3/sendToDevice");
    alice = connectedAliceCall(group);
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.server().requestCount(toDevice) == 1; }))
        << "the join's forced share reaches Bob's device";
    const int index = alice->mediaRoom()->keyIndex(aliceId + ":DEV");
    const QList<CallParticipantRow> rows =
        buildCallParticipantRows(*room, alice->mediaRoom(), clock->now(), {});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).userId, aliceId);
    EXPECT_TRUE(rows.at(0).microphoneOn);
    EXPECT_EQ(rows.at(1).userId, bobId) << "known only from his membership";
    EXPECT_FALSE(rows.at(1).microphoneOn || rows.at(1).cameraOn || rows.at(1).sharingScreen);

    await(alice->shareKeys(false));
    EXPECT_EQ(homeserver.server().requestCount(toDevice), 1);
    EXPECT_EQ(alice->mediaRoom()->keyIndex(aliceId + ":DEV"), index);

    homeserver.appendEvent(group, bobId, eventType::callMember, QJsonObject(), bobKey);
    ASSERT_TRUE(processEventsUntil([&] {
        return callMembersOf(*room, std::nullopt, clock->now()) == QSet<QString>{aliceId};
    }));
    await(alice->shareKeys(false));
    EXPECT_EQ(alice->mediaRoom()->keyIndex(aliceId + ":DEV"), (index + 1) % 256);
    EXPECT_EQ(homeserver.server().requestCount(toDevice), 1) << "nobody else to send it to";
}

TEST_F(GroupCallControllerTest, AGroupCallIsSummedUpOnceTheLastOneHasLeft) {
    const QString group = makeGroup();
    alice = connectedAliceCall(group);
    const QList<QJsonObject> notices = eventsOf(eventType::rtcNotification, group);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.at(0).value("content").toObject().value("notification_type"), "notification");
    EXPECT_FALSE(alice->ringState().ringing()) << "a quiet group call rings nobody";
    ASSERT_TRUE(alice->summaryWatcher());

    const std::shared_ptr<Room> bobRoom = bobClient->getRoomById(group);
    ASSERT_TRUE(processEventsUntil(
        [&] { return bobRoom && getCallMemberships(*bobRoom, clock->now()).size() == 1; }));
    bob = std::make_unique<GroupCallController>(
        setupFor(bobClient.get(), *bobHistory, bobSounds, group));
    ASSERT_TRUE(processEventsUntil([&] { return alice->summaryWatcher()->answered(); }));
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().answeredAt().has_value(); }));

    clock->advance(30s);
    await(alice->close());
    ASSERT_TRUE(processEventsUntil([&] { return alice->summaryWatcher()->armed(); }));
    EXPECT_TRUE(eventsOf(eventType::companyCallSummary, group).isEmpty())
        << "Bob is still in the call";

    await(bob->close());
    ASSERT_TRUE(processEventsUntil([&] { return alice->summaryWatcher()->finished(); }));
    const QList<QJsonObject> summaries = eventsOf(eventType::companyCallSummary, group);
    ASSERT_FALSE(summaries.isEmpty());
    const QJsonObject summary = summaries.at(0).value("content").toObject();
    EXPECT_EQ(summary.value("answered"), true);
    EXPECT_EQ(summary.value("group"), true);
    EXPECT_EQ(summary.value("outcome"), "ended");
    EXPECT_EQ(summary.value("com.zavivari.call.session_id"),
              notices.at(0).value("content").toObject().value("com.zavivari.call.session_id"));
    EXPECT_EQ(summary.value("m.relates_to").toObject().value("event_id"),
              notices.at(0).value("event_id"));
    ASSERT_EQ(aliceHistory->entries().size(), 1);
    EXPECT_EQ(aliceHistory->entries().at(0).direction, CallDirection::outgoing);
    ASSERT_EQ(bobHistory->entries().size(), 1);
    EXPECT_EQ(bobHistory->entries().at(0).direction, CallDirection::incoming);
}

TEST_F(GroupCallControllerTest, BobDeclinesAndAlicesCallEndsBusyWithADeclinedSummary) {
    GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds);
    setup.onClosed = [this] { ++aliceClosed; };
    alice = std::make_unique<GroupCallController>(setup);
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().ringing(); }, 30000));
    const QString ringId = *alice->notificationEventId();
    const std::shared_ptr<Room> bobRoom = bobClient->getRoomById(roomId);
    const std::optional<Event> ring = await(bobRoom->getEventById(ringId));
    ASSERT_TRUE(ring);

    ASSERT_TRUE(await(sendCallDecline(*ring)));

    ASSERT_TRUE(
        processEventsUntil([&] { return alice->ringState().outcome() == CallOutcome::declined; }));
    EXPECT_EQ(aliceSounds->ends, QStringList{"call_busy"});
    clock->advance(2s);
    ASSERT_TRUE(processEventsUntil([&] { return aliceClosed == 1; }));
    await(alice->close());
    const QList<QJsonObject> summaries = eventsOf(eventType::companyCallSummary);
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries.at(0).value("content").toObject().value("outcome"), "declined");
    EXPECT_EQ(summaries.at(0).value("content").toObject().value("answered"), false);
}

TEST(CallMediaPermission, ErrorTexts) {
    struct Case {
        const char *text;
        bool permission;
    };
    const Case cases[] = {
        {"NotAllowedError: Permission denied", true},
        {"permission_denied", true},
        {"PERMISSION DENIED", true},
        {"permission-Denied", true},
        {"access denied by the system", true},
        {"Device is busy", false},
        {"not allowed", true},
        {"The camera could not start", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isMediaPermissionError(QString::fromUtf8(c.text)), c.permission) << c.text;
    }
}

} // namespace
} // namespace zv::testing
