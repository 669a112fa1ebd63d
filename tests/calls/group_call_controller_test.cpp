/*
 * Runs whole calls between Alice's and Bob's clients over a fake homeserver, a loopback media
 * engine and a fake clock, then tests the moderation state and its helpers alone. A test prepares
 * a setup, and constructing the controller from it starts the join; processEventsUntil then runs
 * the event loop until a condition holds, and close() tears the call down. Time-driven steps such
 * as the ring's timeout happen when a test advances the clock. The live controller count, the wake
 * lock and the privacy settings opener are shared by all controllers, so tests that install a hook
 * remove it before they end.
 */
#include "calls/group_call_test_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(GroupCallControllerTest, AliceCallsBobWhoAnswersBothDecryptAndBothHangUp) {
    GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds);
    setup.onClosed = [this] { ++aliceClosed; };
    // The constructor sets the call going by itself; the test does not call join(). onClosed must
    // therefore already be in the setup, which the controller gets here.
    alice = std::make_unique<GroupCallController>(setup);
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().ringing(); }, 30000));

    // What the server was given: the delayed leave, the membership, the ring aimed at Bob.
    ASSERT_EQ(homeserver.delayedEvents().size(), 1);
    // The state key is an underscore, the user id, the device id and the application, which gives
    // each device of a user its own membership.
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
    // Bob's client has to know Alice's membership before his controller exists. Otherwise he would
    // look like the first one in the call and would start a call instead of joining hers.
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
            // Either media room can still be missing early on, so both pointers are checked before
            // the counters. A count above zero on each side needs the key of the other side, which
            // proves the exchange in both directions.
            LoopbackMediaRoom *a = loopbackOf(*alice);
            LoopbackMediaRoom *b = loopbackOf(*bob);
            return a && b && a->decryptedFrames(bobId + ":BOB") > 0 &&
                   b->decryptedFrames(aliceId + ":DEV") > 0;
        },
        30000));
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().answeredAt().has_value(); }));
    EXPECT_FALSE(alice->ringState().ringing());
    // The readable start of the frame shows that decryption gave back the sent content, and not
    // merely that some bytes arrived.
    EXPECT_TRUE(loopbackOf(*bob)->lastFrame(aliceId + ":DEV").startsWith("microphone frame"));
    EXPECT_TRUE(alice->undecryptableParticipants().isEmpty());
    // buildCallParticipantRows does not know the controller, so the raised hands are passed in as
    // a lookup by user id.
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
    // Alice's side closes by itself once Bob is gone. The explicit close() after it comes second
    // and must not repeat anything, as the single summary, history entry and end sound below
    // confirm.
    ASSERT_TRUE(processEventsUntil([&] { return aliceClosed == 1; }, 30000));
    await(alice->close());

    const QList<QJsonObject> summaries = eventsOf(eventType::companyCallSummary);
    // Both sides took part in the call, but only one summary is written, and its sender is Alice,
    // who started it.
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
    // Both controller objects still exist here, so the count follows the teardown and not the
    // destructors.
    EXPECT_EQ(GroupCallController::liveControllerCount(), 0);
}

// The timeout of an outgoing call must not depend on the ring event. The server refuses it, yet
// the call rings locally, gives up after 45 seconds and closes 2 seconds later, 47 in all.
TEST_F(GroupCallControllerTest, ARingThatCannotBeSentStillEndsUnansweredAfter45Seconds) {
    // The refusal has to be queued before the call is created, because the join sends the ring
    // without further prompting.
    homeserver.server().enqueue(
        "PUT", "/_matrix/client/v3/rooms/{roomId}/send/org.matrix.msc4075.rtc.notification/{txnId}",
        ScriptedResponse::matrixError(403, "M_FORBIDDEN", "No rings here"));
    alice = connectedAliceCall();
    // No event was accepted, so there is no id. ringing() being true does not by itself mean that
    // notificationEventId() holds a value.
    EXPECT_FALSE(alice->notificationEventId());
    ASSERT_TRUE(alice->ringState().ringing());
    clock->advance(45s);
    // Checked without running the event loop: the outcome is set while the clock advances. The
    // closing that follows needs events to be processed.
    EXPECT_EQ(alice->ringState().outcome(), CallOutcome::noAnswer);
    clock->advance(2s);
    ASSERT_TRUE(processEventsUntil([&] { return aliceClosed == 1; }));
    await(alice->close());
    EXPECT_EQ(aliceSounds->ends, QStringList{"call_end"});
}

// A dropped media connection is joined again at once (the fake clock never moves here), and
// the others in the group, who keep the participant as a media server would, never see it go.
TEST_F(GroupCallControllerTest, ADroppedConnectionRejoinsAtOnceAndTheCallGoesOn) {
    struct Case {
        const char *name;
        bool group;
        bool firstAuthorisationFails;
        bool bobAnswers;
    };
    // The flags after the name are group, first authorisation fails and Bob answers, in that
    // order.
    for (const Case &c : {Case{"direct", false, false, false}, Case{"group", true, false, false},
                          Case{"group, Bob in it", true, false, true},
                          Case{"group after a failed authorisation", true, true, false}}) {
        SCOPED_TRACE(c.name);
        const QString room = c.group ? makeGroup() : roomId;
        if (c.firstAuthorisationFails) {
            // Queued before the controller exists, so that its very first request for a media
            // token meets the error.
            media.server().enqueue(
                "POST", "/sfu/get",
                ScriptedResponse::matrixError(500, "M_UNKNOWN", "Down for a moment"));
        }
        GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds, room);
        auto call = std::make_unique<GroupCallController>(setup);
        // A call counts as connected only when the room exists, the join has finished and the
        // media connection is up. The connection can be up while the join is still working through
        // its last steps, so that state alone would be too early.
        const auto connected = [&](GroupCallController &of) {
            return of.mediaRoom() && !of.mediaState().connecting &&
                   of.mediaRoom()->connectionState() == CallConnectionState::connected;
        };
        if (c.firstAuthorisationFails) {
            // Here the first join has ended with an error, and the test starts the next one with
            // join(). The drop further down is different: there the controller has to reconnect
            // without being asked.
            ASSERT_TRUE(processEventsUntil(
                [&] { return call->mediaState().lastError && !call->mediaState().connecting; },
                30000));
            await(call->join());
        }
        ASSERT_TRUE(processEventsUntil([&] { return connected(*call); }, 30000));
        std::unique_ptr<GroupCallController> bobCall;
        // Dereferences bobCall, which stays null unless Bob answers, so it may be used only after
        // his controller has been made.
        const auto bothDecrypt = [&] {
            LoopbackMediaRoom *a = loopbackOf(*call);
            LoopbackMediaRoom *b = loopbackOf(*bobCall);
            return a && b && a->decryptedFrames(bobId + ":BOB") > 0 &&
                   b->decryptedFrames(aliceId + ":DEV") > 0;
        };
        if (c.bobAnswers) {
            const std::shared_ptr<Room> bobRoom = bobClient->getRoomById(room);
            ASSERT_TRUE(processEventsUntil(
                [&] { return bobRoom && !getCallMemberships(*bobRoom, clock->now()).isEmpty(); }));
            GroupCallSetup bobSetup = setupFor(bobClient.get(), *bobHistory, bobSounds, room);
            // The notification id is optional. Without one Bob simply joins with no ring event in
            // his setup.
            if (call->notificationEventId()) {
                bobSetup.ringEvent = await(bobRoom->getEventById(*call->notificationEventId()));
            }
            bobCall = std::make_unique<GroupCallController>(bobSetup);
            ASSERT_TRUE(processEventsUntil(bothDecrypt, 30000));
        }
        // The media server keeps its requests across all cases of this loop, so the check compares
        // with the count just before the drop and not with a fixed number.
        const qsizetype joinsBefore = media.server().requests(QStringLiteral("/sfu/get")).size();
        ASSERT_TRUE(dropAliceAndSeeTheRejoin(*call));
        // The drop helper has already reported the rejoin, so waiting for rejoining to be false
        // cannot succeed merely because it has not begun.
        ASSERT_TRUE(processEventsUntil(
            [&] { return !call->ringState().rejoining() && connected(*call); }, 30000));
        EXPECT_FALSE(call->ringState().failed());
        EXPECT_FALSE(call->closed());
        EXPECT_GT(media.server().requests(QStringLiteral("/sfu/get")).size(), joinsBefore)
            << "a new authorisation for the new join";
        if (bobCall) {
            EXPECT_FALSE(bobCall->closed());
            // Bob's controller plays "call_leave" when somebody goes. Its absence shows that the
            // drop did not reach him as a departure.
            EXPECT_FALSE(bobSounds->played.contains("call_leave"))
                << bobSounds->played.join(", ").toStdString();
            QStringList seen;
            for (const CallMediaParticipant &p : bobCall->mediaRoom()->remoteParticipants()) {
                seen.append(p.identity);
            }
            // The exact list also rules out a duplicate: the rejoined Alice takes the place of her
            // old participant and is not added beside it.
            EXPECT_EQ(seen, QStringList{aliceId + ":DEV"});
            await(bobCall->close());
        }
        await(call->close());
        for (GroupCallController *each : {call.get(), bobCall.get()}) {
            // A summary watcher can go on working after its call is closed. Waiting for it keeps
            // late events of one case out of the next. Both the controller and the watcher may be
            // null, as Bob is in one case only.
            if (GroupCallSummaryWatcher *watcher = each ? each->summaryWatcher() : nullptr) {
                EXPECT_TRUE(processEventsUntil([&] { return watcher->finished(); }, 30000));
            }
        }
    }
}

// A rejoin writes the new membership over the old one. Had it left first, Bob, who hangs up
// a direct call once Alice's membership is gone, could have synced in the gap.
TEST_F(GroupCallControllerTest, ARejoinReplacesTheMembershipSoThePartnerNeverSeesItGone) {
    const QString aliceKey = QStringLiteral("_@alice:localhost_DEV_m.call");
    const QString statePath = "/_matrix/client/v3/rooms/{roomId}/state/{eventType}/{stateKey}";
    // An empty failFirstAttempt means that the first rejoin goes through undisturbed.
    struct Case {
        const char *name;
        bool delayedEvents;
        // Makes the first rejoin attempt fail, after or before its membership is written.
        std::function<void()> failFirstAttempt;
    };
    // The refused token lets the attempt get as far as its membership and fail at the media
    // server; the 500 on the state path stops it before that. Either way the next attempt has to
    // succeed without an empty membership in between, with and without the server's delayed
    // events.
    const QList<Case> cases{
        {"with delayed events", true, {}},
        {"without delayed events", false, {}},
        {"the first attempt's media server refuses the token", true,
         [&] {
             media.server().enqueue("POST", "/sfu/get",
                                    ScriptedResponse::json(QJsonObject{
                                        {"url", "ws://127.0.0.1/rtc"}, {"jwt", "refused"}}));
         }},
        {"the first attempt's membership cannot be written", true,
         [&] {
             homeserver.server().enqueue("PUT", statePath,
                                         ScriptedResponse::matrixError(500, "M_UNKNOWN", "Busy"));
         }},
        {"the first attempt's membership cannot be written, without delayed events", false,
         [&] {
             homeserver.server().enqueue("PUT", statePath,
                                         ScriptedResponse::matrixError(500, "M_UNKNOWN", "Busy"));
         }},
    };
    const std::shared_ptr<Room> aliceRoom = client->getRoomById(roomId);
    const std::shared_ptr<Room> bobRoom = bobClient->getRoomById(roomId);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before can end on Bob leaving the media room before the clients have
        // synced the memberships away. A call started while Alice's client still shows Bob's
        // would join his and not ring, and Bob's look for Alice's membership could find her
        // last one: each case starts once both clients see nobody in the call.
        ASSERT_TRUE(processEventsUntil([&] {
            return getCallMemberships(*aliceRoom, clock->now()).isEmpty() &&
                   getCallMemberships(*bobRoom, clock->now()).isEmpty();
        }));
        homeserver.setDelayedEventsServed(c.delayedEvents);
        // aliceClosed keeps counting over all cases, so the checks below are relative to this
        // value.
        const int closedBefore = aliceClosed;
        GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds);
        setup.onClosed = [this] { ++aliceClosed; };
        alice = std::make_unique<GroupCallController>(setup);
        ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().ringing(); }, 30000));
        ASSERT_TRUE(processEventsUntil(
            [&] { return getCallMemberships(*bobRoom, clock->now()).size() == 1; }));
        GroupCallSetup bobSetup = setupFor(bobClient.get(), *bobHistory, bobSounds);
        bobSetup.ringEvent = await(bobRoom->getEventById(*alice->notificationEventId()));
        bob = std::make_unique<GroupCallController>(bobSetup);
        // Waiting for frames and for both answers makes sure that the joins are finished.
        // Otherwise the scripted failure could hit a request of the first join, not of the rejoin.
        ASSERT_TRUE(processEventsUntil(
            [&] {
                LoopbackMediaRoom *a = loopbackOf(*alice);
                LoopbackMediaRoom *b = loopbackOf(*bob);
                return a && b && a->decryptedFrames(bobId + ":BOB") > 0 &&
                       b->decryptedFrames(aliceId + ":DEV") > 0 &&
                       alice->ringState().answeredAt() && bob->ringState().answeredAt();
            },
            30000));

        // What Bob's client is told of Alice's membership from here on.
        QStringList bobSaw;
        // Declared after bobSaw, so it is destroyed before the list its callback writes to. The
        // callback records each update as it arrives, which catches an empty membership that a
        // later one would already have replaced in the room's state.
        const Subscription watching =
            bobClient->onRoomStateEvent.listen(bobClient.get(), [&](const RoomStateUpdate &update) {
                if (update.roomId == roomId && update.event.type() == eventType::callMember &&
                    update.event.stateKey() == aliceKey) {
                    bobSaw.append(update.event.content().isEmpty() ? "empty" : "membership");
                }
            });
        // Marks the end of the room's events so far; mid() below then looks only at what the
        // rejoin added.
        const qsizetype eventsBefore = homeserver.roomEvents(roomId).size();
        const QString memberBefore = homeserver.stateEvent(roomId, eventType::callMember, aliceKey)
                                         ->value("event_id")
                                         .toString();
        if (c.failFirstAttempt) {
            // Placed as late as possible, right before the drop, so that the queued answer is
            // taken by the first rejoin attempt.
            c.failFirstAttempt();
        }
        ASSERT_TRUE(dropAliceAndSeeTheRejoin(*alice));
        ASSERT_TRUE(processEventsUntil(
            [&] {
                return !alice->ringState().rejoining() && alice->mediaRoom() &&
                       alice->mediaRoom()->connectionState() == CallConnectionState::connected;
            },
            30000));
        EXPECT_FALSE(alice->ringState().failed());
        // Bob has synced the new membership and is still in the call.
        const QString memberAfter = homeserver.stateEvent(roomId, eventType::callMember, aliceKey)
                                        ->value("event_id")
                                        .toString();
        // A different event id proves that the membership was written again and that the old one
        // was not simply kept.
        EXPECT_NE(memberAfter, memberBefore);
        // Without this wait, Bob still being in the call would prove little, since he might not
        // have heard of the change yet. Comparing event ids makes sure that his client has
        // processed this very write.
        ASSERT_TRUE(processEventsUntil([&] {
            const RoomEvent *state = bobRoom->stateEvent(eventType::callMember, aliceKey);
            return state && state->full() && state->full()->eventId == memberAfter;
        }));
        ASSERT_TRUE(processEventsUntil([&] { return bob->mediaState().connecting == false; }));
        EXPECT_FALSE(bob->closed());
        EXPECT_FALSE(alice->closed());
        EXPECT_EQ(aliceClosed, closedBefore);
        // Whatever Bob's client announced of Alice's membership meanwhile, none was empty.
        EXPECT_FALSE(bobSaw.contains("empty")) << bobSaw.join(", ").toStdString();
        // Nor did the server ever hold the empty membership, nor a second delayed leave.
        for (const QJsonObject &event : homeserver.roomEvents(roomId).mid(eventsBefore)) {
            if (event.value("state_key") == aliceKey) {
                EXPECT_FALSE(event.value("content").toObject().isEmpty()) << "emptied";
            }
        }
        // Alice's one delayed leave (Bob holds his own).
        qsizetype aliceLeaves = 0;
        // Counts by Alice's state key because Bob has a pending leave too. A rejoin that scheduled
        // a new one without dropping the old would give 2, and without delayed events the count
        // must be 0.
        for (const FakeHomeserver::DelayedEvent &delayed : homeserver.delayedEvents()) {
            aliceLeaves += delayed.stateKey == aliceKey ? 1 : 0;
        }
        EXPECT_EQ(aliceLeaves, c.delayedEvents ? 1 : 0);
        // The action "send" would make the server carry out a delayed event at once, and so empty
        // the membership. The request log is cleared after each case, so this covers the whole
        // current case.
        for (const RecordedRequest &request : homeserver.server().requests()) {
            EXPECT_NE(request.json().value("action"), "send");
        }

        await(bob->close());
        // In a direct call Bob's leaving also ends Alice's, which adds exactly one to the counter.
        ASSERT_TRUE(processEventsUntil([&] { return aliceClosed == closedBefore + 1; }, 30000));
        closeAndSettle(*alice);
        closeAndSettle(*bob);
        // Empty content is how a membership ends. The same state that was forbidden during the
        // rejoin is required after a real hang-up.
        EXPECT_TRUE(homeserver.stateEvent(roomId, eventType::callMember, aliceKey)
                        ->value("content")
                        .toObject()
                        .isEmpty())
            << "the hang-up takes the membership back";
        // Both controllers go before the next case changes the server's settings and creates new
        // ones.
        alice.reset();
        bob.reset();
        homeserver.server().clearRequests();
    }
}

// A drop while the join still runs its last steps (here: the group's notification is on
// its way) is reconnected once the join is done.
TEST_F(GroupCallControllerTest, ADropWhileTheJoinFinishesIsRejoinedAfterIt) {
    std::optional<Responder> heldRing;
    // Takes the request without answering it. The join waits for this reply, so it stays in its
    // last steps for as long as the test holds the responder.
    homeserver.server().routeDeferred(
        "PUT", "/_matrix/client/v3/rooms/{roomId}/send/org.matrix.msc4075.rtc.notification/{txnId}",
        [&heldRing](const RecordedRequest &, Responder responder) { heldRing = responder; });
    const QString group = makeGroup();
    GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds, group);
    alice = std::make_unique<GroupCallController>(setup);
    ASSERT_TRUE(processEventsUntil([&] { return heldRing.has_value(); }, 30000));
    ASSERT_TRUE(alice->mediaState().connecting);
    // Has to watch before the connection is dropped, or the signal would be missed.
    QSignalSpy dropped(alice->mediaRoom(), &CallMediaRoom::disconnected);
    engine.dropConnection(aliceId + ":DEV");
    ASSERT_TRUE(processEventsUntil([&] { return dropped.count() == 1; }));
    // The disconnect has been delivered by now, so this shows that the controller puts the rejoin
    // off and does not merely lack the news.
    EXPECT_FALSE(alice->ringState().rejoining()) << "not while the join runs";
    // Even a refusal completes the join, because a notification that could not be sent does not
    // end the call. The postponed rejoin can start from here.
    heldRing->respond(ScriptedResponse::matrixError(403, "M_FORBIDDEN", "No rings here"));
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().rejoining(); }, 30000));
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return !alice->ringState().rejoining() && !alice->mediaState().connecting &&
                   alice->mediaRoom()->connectionState() == CallConnectionState::connected;
        },
        30000));
    EXPECT_FALSE(alice->ringState().failed());
}

TEST_F(GroupCallControllerTest, TheScreenStaysAwakeUntilTheLastCallIsTornDown) {
    QList<bool> awake;
    GroupCallController::setScreenWakeLock([&awake](bool on) { awake.append(on); });
    alice = connectedAliceCall();
    auto second = connectedAliceCall(makeGroup());
    // Two live calls have produced a single "on". The hook is called when the first call begins
    // and not once per call.
    EXPECT_EQ(awake, QList<bool>{true});
    EXPECT_EQ(GroupCallController::liveControllerCount(), 2);
    // One of two calls ends and the hook stays silent, as the other still needs the screen. Only
    // the last teardown adds the "off".
    await(alice->close());
    EXPECT_EQ(awake, QList<bool>{true});
    closeAndSettle(*second);
    EXPECT_EQ(awake, (QList<bool>{true, false}));
    // The hook refers to the local list awake, so it must be removed before that list goes out of
    // scope.
    GroupCallController::setScreenWakeLock({});
}

// close() must end even if the media server does not answer. The history entry is written before
// the disconnect, so a teardown that gets stuck there cannot lose it.
TEST_F(GroupCallControllerTest, AHungTeardownStepStopsAt8SecondsWithTheRowWrittenBefore) {
    alice = connectedAliceCall();
    engine.setDisconnectsHeld(true);
    clock->advance(3s);
    bool closed = false;
    // The lambda captures nothing and receives the controller and the flag as references, so the
    // running coroutine does not depend on the lambda object. Both referenced objects live until
    // the test has seen the coroutine finish.
    auto closing = [](GroupCallController &c, bool &done) -> QCoro::Task<void> {
        co_await c.close();
        done = true;
    };
    // Not awaited here: close() cannot return while the disconnect is held, and the test has to
    // advance the clock in the meantime.
    runDetached(closing(*alice, closed));
    // Makes sure that the teardown has reached the held step. Advancing the clock earlier could
    // let the 8 seconds pass before their timer exists.
    ASSERT_TRUE(processEventsUntil([&] { return engine.heldDisconnects() == 1; }));
    ASSERT_EQ(aliceHistory->entries().size(), 1);
    EXPECT_EQ(aliceHistory->entries().at(0).direction, CallDirection::outgoing);
    EXPECT_FALSE(closed);
    clock->advance(8s);
    ASSERT_TRUE(processEventsUntil([&] { return closed; }));
    EXPECT_EQ(GroupCallController::liveControllerCount(), 0);
    // Lets the held disconnect finish, so that no coroutine of this test is still waiting inside
    // the engine when the fixture is taken apart.
    engine.setDisconnectsHeld(false);
    ASSERT_TRUE(processEventsUntil([&] { return engine.heldDisconnects() == 0; }));
}

TEST_F(GroupCallControllerTest, AHistoryRowThatCannotBeWrittenStillLetsTheCallBeTornDown) {
    QList<bool> awake;
    GroupCallController::setScreenWakeLock([&awake](bool on) { awake.append(on); });
    alice = connectedAliceCall();
    // The settings file turns into a folder: every later write of the log fails.
    const QString settingsFile = dir.filePath(QStringLiteral("a.json"));
    // The file must be gone first, since a folder cannot be created under a name that a file still
    // holds.
    ASSERT_TRUE(QFile::remove(settingsFile));
    ASSERT_TRUE(QDir().mkpath(settingsFile));
    // The failed write must neither escape from close() nor cut the teardown short: the media
    // room, the live count and the wake lock are all checked after it.
    EXPECT_NO_THROW(await(alice->close()));
    EXPECT_EQ(alice->mediaRoom(), nullptr);
    EXPECT_EQ(GroupCallController::liveControllerCount(), 0);
    EXPECT_EQ(awake, (QList<bool>{true, false}));
    // The entry is still present in the log held in memory, although it could not be saved.
    ASSERT_EQ(aliceHistory->entries().size(), 1);
    EXPECT_EQ(aliceHistory->entries().at(0).direction, CallDirection::outgoing);
    GroupCallController::setScreenWakeLock({});
}

// Both kinds of mute arrive through the same trackMuted signal. The controller has to tell its own
// request from the server's, and only the latter may produce a notice.
TEST_F(GroupCallControllerTest, AServerMuteIsAModeratorNoticeAndAnOwnMuteIsNot) {
    alice = connectedAliceCall(makeGroup());
    ASSERT_TRUE(alice->isMicrophoneOn());
    int mutes = 0;
    QObject::connect(alice->mediaRoom(), &CallMediaRoom::trackMuted, alice.get(),
                     [&mutes] { ++mutes; });
    await(alice->toggleMicrophone());
    // Waits until the signal has been delivered. Checking for a missing notice any earlier would
    // pass without testing anything.
    ASSERT_TRUE(processEventsUntil([&] { return mutes == 1; }));
    EXPECT_FALSE(alice->isMicrophoneOn());
    EXPECT_FALSE(alice->moderationNotice());
    // The microphone has to be on again, so that the server's mute really changes something.
    await(alice->toggleMicrophone());
    ASSERT_TRUE(alice->isMicrophoneOn());
    engine.muteByServer(aliceId + ":DEV", CallTrackSource::microphone);
    ASSERT_TRUE(processEventsUntil([&] { return alice->moderationNotice().has_value(); }));
    EXPECT_EQ(alice->moderationNotice(), CallModerationEvent::muted);
    EXPECT_FALSE(alice->isMicrophoneOn());
}

// A raised hand is a reaction to the event id of the membership. Rewriting the membership gives it
// a new id, so the old reaction points at an event that no longer is the current state, and the
// hand has to be sent again for the new one.
TEST_F(GroupCallControllerTest, ARaisedHandSurvivesARepublishOfTheMembership) {
    const QString group = makeGroup();
    alice = connectedAliceCall(group);
    ASSERT_TRUE(await(alice->raiseHand()));
    ASSERT_TRUE(processEventsUntil([&] { return alice->isHandRaised(aliceId); }));
    // The membership is written again, as its keep-alive does.
    const QString stateKey = QStringLiteral("_@alice:localhost_DEV_m.call");
    // The content is taken over unchanged; only the event id differs afterwards.
    const QJsonObject content =
        homeserver.stateEvent(group, eventType::callMember, stateKey)->value("content").toObject();
    const QString rewritten =
        homeserver.appendEvent(group, aliceId, eventType::callMember, content, stateKey);
    const std::shared_ptr<Room> room = client->getRoomById(group);
    // Until the client holds the new event, isHandRaised could still be answering for the old one.
    ASSERT_TRUE(processEventsUntil([&] {
        const RoomEvent *state = room->stateEvent(eventType::callMember, stateKey);
        return state && state->full() && state->full()->eventId == rewritten;
    }));
    ASSERT_TRUE(processEventsUntil([&] { return alice->isHandRaised(aliceId); }));
    ASSERT_TRUE(
        processEventsUntil([&] { return eventsOf(eventType::reaction, group).size() == 2; }));
    // The second reaction must refer to the membership that is current on the server, and not
    // repeat the id of the first.
    EXPECT_EQ(eventsOf(eventType::reaction, group)
                  .at(1)
                  .value("content")
                  .toObject()
                  .value("m.relates_to")
                  .toObject()
                  .value("event_id"),
              homeserver.stateEvent(group, eventType::callMember, stateKey)->value("event_id"));
}

TEST_F(GroupCallControllerTest, AHandRaisedOnAMemberEventOutOfSightIsFoundAndHeard) {
    const QString group = makeGroup();
    // Bob's membership of an earlier moment, written over since and far back in the room.
    const QString stateKey = QStringLiteral("_@bob:localhost_BOB_m.call");
    // The first write supplies the id that the reaction will use. The empty write after it means
    // that Bob is no longer a member and that his state points to a different event.
    const QString earlier = homeserver.appendEvent(
        group, bobId, eventType::callMember,
        QJsonObject{{"device_id", "BOB"}, {"focus_active", QJsonObject{{"type", "livekit"}}}},
        stateKey);
    homeserver.appendEvent(group, bobId, eventType::callMember, QJsonObject(), stateKey);
    // Enough messages to push both member events out of the part of the timeline that the call
    // loads. The loop below checks that this has worked, since the test would otherwise not reach
    // the case it is for.
    for (int i = 0; i < 35; ++i) {
        homeserver.sendTextMessage(group, bobId, QStringLiteral("message %1").arg(i));
    }
    const std::shared_ptr<Room> room = client->getRoomById(group);
    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<Event> &last = room->lastEvent();
        return last && last->content.value("body") == QStringLiteral("message 34");
    }));
    alice = connectedAliceCall(group);
    ASSERT_TRUE(alice->callTimeline());
    for (const Event &loaded : alice->callTimeline()->chunk.events) {
        ASSERT_NE(loaded.eventId, earlier) << "the member event is out of the loaded events";
    }
    // Starting the call has already played sounds; clearing them leaves only what the reaction
    // brings about.
    aliceSounds->played.clear();
    homeserver.appendEvent(
        group, bobId, eventType::reaction,
        QJsonObject{{"m.relates_to", QJsonObject{{"rel_type", "m.annotation"},
                                                 {"event_id", earlier},
                                                 {"key", QString::fromUtf8("🖐️")}}}});
    // The sound shows that the reaction was matched to its member event even though that event is
    // not among the loaded ones.
    ASSERT_TRUE(processEventsUntil(
        [&] { return aliceSounds->played.contains(QStringLiteral("call_attention")); }));
}

TEST_F(GroupCallControllerTest, AnUnchangedSetSendsNothingAndALeaverBringsTheNextKeyIndex) {
    const QString group = makeGroup();
    const QString bobKey = QStringLiteral("_@bob:localhost_BOB_m.call");
    // Bob exists only as a membership on the server, with no controller and no media connection.
    // That makes him a receiver of keys who does not send any, so each to-device request counted
    // below is Alice's.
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
    // Alice's client must see him before she joins, or her first share would have nobody to go to.
    ASSERT_TRUE(
        processEventsUntil([&] { return getCallMemberships(*room, clock->now()).size() == 1; }));
    const QString toDevice = QStringLiteral("/_matrix/client/v3/sendToDevice");
    alice = connectedAliceCall(group);
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.server().requestCount(toDevice) == 1; }))
        << "the join's forced share reaches Bob's device";
    // The starting index is read and not assumed, since the checks below need only its change.
    const int index = alice->mediaRoom()->keyIndex(aliceId + ":DEV");
    const QList<CallParticipantRow> rows =
        buildCallParticipantRows(*room, alice->mediaRoom(), clock->now(), {});
    ASSERT_EQ(rows.size(), 2);
    // Here the own row comes first, because Alice is in the media room while Bob is known from
    // state alone; those in the media room precede the others.
    EXPECT_EQ(rows.at(0).userId, aliceId);
    EXPECT_TRUE(rows.at(0).microphoneOn);
    EXPECT_EQ(rows.at(1).userId, bobId) << "known only from his membership";
    EXPECT_FALSE(rows.at(1).microphoneOn || rows.at(1).cameraOn || rows.at(1).sharingScreen);

    // Unforced, with the same members as at the last share: there is no request and no new index.
    await(alice->shareKeys(false));
    EXPECT_EQ(homeserver.server().requestCount(toDevice), 1);
    EXPECT_EQ(alice->mediaRoom()->keyIndex(aliceId + ":DEV"), index);

    // Bob leaves by writing empty content. The wait below makes sure that the client has noticed
    // before keys are shared again.
    homeserver.appendEvent(group, bobId, eventType::callMember, QJsonObject(), bobKey);
    ASSERT_TRUE(processEventsUntil([&] {
        return callMembersOf(*room, std::nullopt, clock->now()) == QSet<QString>{aliceId};
    }));
    await(alice->shareKeys(false));
    // After a departure the key moves on by one, so the leaver's old key does not fit what
    // follows. The index wraps at 256: 4 becomes 5, and 255 becomes 0.
    EXPECT_EQ(alice->mediaRoom()->keyIndex(aliceId + ":DEV"), (index + 1) % 256);
    EXPECT_EQ(homeserver.server().requestCount(toDevice), 1) << "nobody else to send it to";
}

TEST_F(GroupCallControllerTest, AGroupCallIsSummedUpOnceTheLastOneHasLeft) {
    const QString group = makeGroup();
    alice = connectedAliceCall(group);
    const QList<QJsonObject> notices = eventsOf(eventType::rtcNotification, group);
    ASSERT_EQ(notices.size(), 1);
    // A group call announces itself with the quiet type, whereas a direct call sends "ring". That
    // is also why the ring state is not ringing below.
    EXPECT_EQ(notices.at(0).value("content").toObject().value("notification_type"), "notification");
    EXPECT_FALSE(alice->ringState().ringing()) << "a quiet group call rings nobody";
    ASSERT_TRUE(alice->summaryWatcher());

    const std::shared_ptr<Room> bobRoom = bobClient->getRoomById(group);
    // Bob should join the running call, so his client has to show Alice's membership before his
    // controller is created.
    ASSERT_TRUE(processEventsUntil(
        [&] { return bobRoom && getCallMemberships(*bobRoom, clock->now()).size() == 1; }));
    bob = std::make_unique<GroupCallController>(
        setupFor(bobClient.get(), *bobHistory, bobSounds, group));
    // Two separate objects note the answer, the watcher for the summary and the ring state for the
    // call, and both have to be ready before time moves on.
    ASSERT_TRUE(processEventsUntil([&] { return alice->summaryWatcher()->answered(); }));
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().answeredAt().has_value(); }));

    clock->advance(30s);
    await(alice->close());
    // After Alice's close the watcher stays on and waits for the call to empty. The missing
    // summary is checked only once it is armed, so the check cannot pass merely by being too
    // early.
    ASSERT_TRUE(processEventsUntil([&] { return alice->summaryWatcher()->armed(); }));
    EXPECT_TRUE(eventsOf(eventType::companyCallSummary, group).isEmpty())
        << "Bob is still in the call";

    await(bob->close());
    ASSERT_TRUE(processEventsUntil([&] { return alice->summaryWatcher()->finished(); }));
    const QList<QJsonObject> summaries = eventsOf(eventType::companyCallSummary, group);
    // Only asks for at least one summary and then examines the first.
    ASSERT_FALSE(summaries.isEmpty());
    const QJsonObject summary = summaries.at(0).value("content").toObject();
    EXPECT_EQ(summary.value("answered"), true);
    EXPECT_EQ(summary.value("group"), true);
    EXPECT_EQ(summary.value("outcome"), "ended");
    // The session id and the related event link the summary to the notification that opened the
    // call, so a reader can match the two.
    EXPECT_EQ(summary.value("com.zavivari.call.session_id"),
              notices.at(0).value("content").toObject().value("com.zavivari.call.session_id"));
    EXPECT_EQ(summary.value("m.relates_to").toObject().value("event_id"),
              notices.at(0).value("event_id"));
    ASSERT_EQ(aliceHistory->entries().size(), 1);
    EXPECT_EQ(aliceHistory->entries().at(0).direction, CallDirection::outgoing);
    ASSERT_EQ(bobHistory->entries().size(), 1);
    // Bob's setup had no ring event, yet his entry is incoming because he joined a call that
    // somebody else had started.
    EXPECT_EQ(bobHistory->entries().at(0).direction, CallDirection::incoming);
}

TEST_F(GroupCallControllerTest, BobDeclinesAndAlicesCallEndsBusyWithADeclinedSummary) {
    GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds);
    setup.onClosed = [this] { ++aliceClosed; };
    alice = std::make_unique<GroupCallController>(setup);
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().ringing(); }, 30000));
    const QString ringId = *alice->notificationEventId();
    const std::shared_ptr<Room> bobRoom = bobClient->getRoomById(roomId);
    // Fetched through Bob's client, so the decline below is sent in his name.
    const std::optional<Event> ring = await(bobRoom->getEventById(ringId));
    ASSERT_TRUE(ring);

    ASSERT_TRUE(await(sendCallDecline(*ring)));

    ASSERT_TRUE(
        processEventsUntil([&] { return alice->ringState().outcome() == CallOutcome::declined; }));
    // A decline has a sound of its own, and the list shows that "call_end" is not played in
    // addition.
    EXPECT_EQ(aliceSounds->ends, QStringList{"call_busy"});
    // The call stays open for 2 seconds after its outcome, just as after an unanswered ring, and
    // closes only then.
    clock->advance(2s);
    ASSERT_TRUE(processEventsUntil([&] { return aliceClosed == 1; }));
    await(alice->close());
    const QList<QJsonObject> summaries = eventsOf(eventType::companyCallSummary);
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries.at(0).value("content").toObject().value("outcome"), "declined");
    // Unlike a finished call, a declined one is recorded with answered false.
    EXPECT_EQ(summaries.at(0).value("content").toObject().value("answered"), false);
}

TEST_F(GroupCallControllerTest, ThePreviewCameraOpensMutesAndGivesItsCameraToTheJoin) {
    const QString group = makeGroup();
    GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds, group);
    // No media server answers at first: the call stays in its lobby.
    auto serverUp = std::make_shared<bool>(false);
    const QString url = media.serviceUrl();
    // Returns no media server until serverUp is set. The flag is shared with the test, so flipping
    // it later changes what the controller's stored function returns without a new setup.
    setup.authorisation.discover = [serverUp, url]() -> QCoro::Task<QStringList> {
        co_return *serverUp ? QStringList{url} : QStringList{};
    };
    alice = std::make_unique<GroupCallController>(setup);
    // The lobby is a state with a media room, no join running and an error from the last attempt.
    // The preview camera is only of use there, before the join.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return alice->mediaRoom() && !alice->mediaState().connecting &&
                   alice->mediaState().lastError;
        },
        30000));
    ASSERT_FALSE(alice->mediaState().cameraOn);
    // A call that never started rings nobody, and says so at once.
    await(alice->moderation().ringMember(bobId));
    EXPECT_FALSE(alice->moderation().isRinging(bobId));
    // The failure is there as soon as the call returns, and Bob is not marked as ringing even for
    // a moment that the test could see.
    EXPECT_EQ(alice->moderation().lastFailure(), CallModerationFailure::unavailable);

    // A refused camera is a camera failure whose settings page can be opened.
    QStringList opened;
    // Replaces the opening of the system's settings by a list, so the test can compare addresses
    // and no window appears.
    setPrivacySettingsOpener([&opened](const QString &address) {
        opened.append(address);
        return true;
    });
    engine.failSource(CallTrackSource::camera,
                      QStringLiteral("NotAllowedError: Permission denied"));
    // The refusal leaves neither a track nor a camera marked as on; it is recorded as the failed
    // kind, from which the text and the settings page are chosen.
    await(alice->togglePreviewCamera());
    EXPECT_FALSE(alice->mediaState().cameraOn);
    EXPECT_EQ(alice->previewTrack(), nullptr);
    EXPECT_EQ(alice->mediaState().failedKind, CallMediaKind::camera);
    EXPECT_EQ(
        inLanguage(Language::english, [] { return mediaPermissionText(CallMediaKind::camera); }),
        "Camera access not allowed");
    ASSERT_TRUE(offersPrivacySettings(alice->mediaState().failedKind));
    EXPECT_TRUE(openPrivacySettings(*alice->mediaState().failedKind));
    EXPECT_EQ(opened, QStringList{"ms-settings:privacy-webcam"});
    // The opener refers to the local list opened, so it is taken away as soon as it is no longer
    // needed.
    setPrivacySettingsOpener({});
    engine.clearFailures();

    await(alice->togglePreviewCamera());
    ASSERT_NE(alice->previewTrack(), nullptr);
    EXPECT_TRUE(alice->mediaState().cameraOn);
    EXPECT_FALSE(alice->previewTrack()->muted());
    // Counts the cameras held open by the engine. The later checks use it to tell a muted track,
    // which remains open, from a closed one.
    EXPECT_EQ(engine.openLocalTracks(), 1);
    // Off: the preview is muted, not closed.
    await(alice->togglePreviewCamera());
    EXPECT_FALSE(alice->mediaState().cameraOn);
    ASSERT_NE(alice->previewTrack(), nullptr);
    EXPECT_TRUE(alice->previewTrack()->muted());
    // On again: a fresh track in place of the muted one.
    await(alice->togglePreviewCamera());
    ASSERT_NE(alice->previewTrack(), nullptr);
    EXPECT_FALSE(alice->previewTrack()->muted());
    // The track is a new one and the count is still 1, so the muted one was closed and not left
    // behind.
    EXPECT_EQ(engine.openLocalTracks(), 1);

    // The join closes the preview and publishes the camera in the call.
    *serverUp = true;
    await(alice->join());
    ASSERT_EQ(alice->mediaRoom()->connectionState(), CallConnectionState::connected);
    EXPECT_EQ(alice->previewTrack(), nullptr);
    // No preview track is left open, so the camera seen next in the media room is the call's own
    // publication. That the camera was on in the lobby is what makes the join publish it.
    EXPECT_EQ(engine.openLocalTracks(), 0);
    EXPECT_TRUE(alice->mediaRoom()->localParticipant()->hasSourceOn(CallTrackSource::camera));
}

TEST_F(GroupCallControllerTest, ThePreviewCameraDoesNothingWhileTheJoinRuns) {
    GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds, makeGroup());
    auto gate = std::make_shared<zv::detail::CompletionSignal>();
    auto opened = std::make_shared<bool>(false);
    const QString url = media.serviceUrl();
    // Holds the join at its first step until the gate's signal. The signal wakes only those
    // already waiting, so opened is set before it is emitted; a later call of discover then passes
    // straight through and does not wait for a second signal.
    setup.authorisation.discover = [gate, opened, url]() -> QCoro::Task<QStringList> {
        if (!*opened) {
            co_await qCoro(gate.get(), &zv::detail::CompletionSignal::completed);
        }
        co_return QStringList{url};
    };
    alice = std::make_unique<GroupCallController>(setup);
    // The toggle has to happen while the join is running, which is certain here because discover
    // cannot return yet.
    ASSERT_TRUE(processEventsUntil([&] { return alice->mediaState().connecting; }));
    await(alice->togglePreviewCamera());
    // Nothing was opened and nothing was remembered: the toggle is dropped, not carried out once
    // the join is over.
    EXPECT_EQ(alice->previewTrack(), nullptr);
    EXPECT_FALSE(alice->mediaState().cameraOn);
    EXPECT_EQ(engine.openLocalTracks(), 0);
    *opened = true;
    emit gate->completed();
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return !alice->mediaState().connecting &&
                   alice->mediaRoom()->connectionState() == CallConnectionState::connected;
        },
        30000));
}

TEST_F(GroupCallControllerTest, TheCameraAndTheScreenShareDuringTheCall) {
    alice = connectedAliceCall(makeGroup());
    CallMediaRoom &room = *alice->mediaRoom();
    QStringList opened;
    setPrivacySettingsOpener([&opened](const QString &address) {
        opened.append(address);
        return true;
    });

    // A refused camera: its text and its settings page.
    engine.failSource(CallTrackSource::camera, QStringLiteral("NotAllowedError"));
    // A refused camera does not disturb the call. The failure appears in the media state, and the
    // source is simply not published.
    await(alice->toggleCamera());
    EXPECT_FALSE(room.localParticipant()->hasSourceOn(CallTrackSource::camera));
    EXPECT_EQ(alice->mediaState().failedKind, CallMediaKind::camera);
    EXPECT_TRUE(openPrivacySettings(CallMediaKind::camera));
    EXPECT_TRUE(openPrivacySettings(CallMediaKind::microphone));
    EXPECT_EQ(opened,
              (QStringList{"ms-settings:privacy-webcam", "ms-settings:privacy-microphone"}));
    // The microphone's toggle that works clears the error.
    ASSERT_TRUE(alice->mediaState().lastError);
    // Any media toggle that works removes the earlier error, even when it concerned another
    // device: here the microphone clears the camera's.
    await(alice->toggleMicrophone());
    EXPECT_FALSE(alice->isMicrophoneOn());
    EXPECT_FALSE(alice->mediaState().lastError);
    EXPECT_FALSE(alice->mediaState().failedKind);
    engine.clearFailures();

    await(alice->toggleCamera());
    EXPECT_TRUE(room.localParticipant()->hasSourceOn(CallTrackSource::camera));
    EXPECT_TRUE(alice->mediaState().cameraOn);
    EXPECT_FALSE(alice->mediaState().failedKind);
    await(alice->toggleCamera());
    EXPECT_FALSE(room.localParticipant()->hasSourceOn(CallTrackSource::camera));

    // Stands for the widget on whose behalf the chooser is shown.
    QObject page;
    int asked = 0;
    std::optional<QString> answer;
    // Counts how often the user would be asked and returns whatever answer holds at that moment.
    // An empty answer means that the chooser was dismissed.
    const GroupCallController::CaptureSourceChooser choose =
        [&asked, &answer](QList<CallCaptureSource>) -> QCoro::Task<std::optional<QString>> {
        ++asked;
        co_return answer;
    };
    // No sources: a screen failure, with no settings page to offer.
    engine.setCaptureSources(QList<CallCaptureSource>{});
    await(alice->toggleScreenShare(&page, choose));
    // With nothing to choose from the chooser is not opened at all; the error takes its place.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(alice->mediaState().lastError, "No screen capture sources");
    EXPECT_EQ(alice->mediaState().failedKind, CallMediaKind::screen);
    EXPECT_FALSE(offersPrivacySettings(alice->mediaState().failedKind));
    opened.clear();
    // There is no settings page for the screen, so the function reports false and the opener is
    // not called.
    EXPECT_FALSE(openPrivacySettings(CallMediaKind::screen));
    EXPECT_TRUE(opened.isEmpty());

    // A dismissed chooser shares nothing.
    CallCaptureSource screen;
    screen.id = QStringLiteral("screen:0");
    screen.name = QStringLiteral("Screen 1");
    engine.setCaptureSources(QList<CallCaptureSource>{screen});
    // The answer is still empty here, so the user is asked and nothing is published.
    await(alice->toggleScreenShare(&page, choose));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(room.localParticipant()->hasSourceOn(CallTrackSource::screenShare));
    // A chosen screen is shared; the same control stops it without asking.
    answer = screen.id;
    await(alice->toggleScreenShare(&page, choose));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(room.localParticipant()->hasSourceOn(CallTrackSource::screenShare));
    // The count stays at 2 because stopping needs no source.
    await(alice->toggleScreenShare(&page, choose));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(room.localParticipant()->hasSourceOn(CallTrackSource::screenShare));
    // A refused share keeps the screen failure, whatever the error says, and no settings.
    engine.failSource(CallTrackSource::screenShare, QStringLiteral("NotAllowedError"));
    await(alice->toggleScreenShare(&page, choose));
    // For a camera the same error text means a missing permission with a settings page. For the
    // screen the kind is taken from the action, so no settings are offered.
    EXPECT_EQ(alice->mediaState().failedKind, CallMediaKind::screen);
    EXPECT_FALSE(offersPrivacySettings(alice->mediaState().failedKind));
    EXPECT_FALSE(room.localParticipant()->hasSourceOn(CallTrackSource::screenShare));
    engine.clearFailures();
    // Gives the engine back its default sources in place of the list set by the test.
    engine.setCaptureSources(std::nullopt);
    setPrivacySettingsOpener({});
}

TEST_F(GroupCallControllerTest, TheDeviceMenuListsTheDevicesAndSetsTheChosenOne) {
    alice = connectedAliceCall(makeGroup());
    QObject control;
    QList<CallDeviceMenuEntry> shown;
    int menus = 0;
    // Plays the user: it notes the entries that would be displayed and picks the last device, or
    // nothing if there is none. The entries are built from the same two arguments that a real menu
    // receives.
    const GroupCallController::DeviceMenu menu =
        [&shown, &menus](QList<CallMediaDevice> devices,
                         QString selected) -> QCoro::Task<std::optional<CallMediaDevice>> {
        ++menus;
        shown = callDeviceMenuEntries(devices, selected);
        co_return devices.isEmpty() ? std::nullopt : std::optional(devices.last());
    };
    const LanguageScope english(Language::english);
    engine.setDevices(QStringLiteral("videoinput"), QList<CallMediaDevice>{});
    await(alice->pickCamera(&control, menu));
    // An empty list still shows one entry that says so. Its last flag is false, unlike that of the
    // real devices below, and its id is empty.
    EXPECT_EQ(shown, (QList<CallDeviceMenuEntry>{{QString(), "No devices found", false, false}}));

    EXPECT_EQ(inLanguage(Language::thai, [] { return callDeviceMenuEntries({}, {}).at(0).label; }),
              "ไม่พบอุปกรณ์");
    const QString kind = QStringLiteral("audioinput");
    engine.setDevices(kind,
                      QList<CallMediaDevice>{{"mic-a", "Desk", kind}, {"mic-b", "Headset", kind}});
    await(alice->pickMicrophone(&control, menu));
    // On the first opening nothing is marked as selected. Picking the last device stores "mic-b",
    // and the second opening marks exactly that entry.
    EXPECT_EQ(shown, (QList<CallDeviceMenuEntry>{{"mic-a", "Desk", false, true},
                                                 {"mic-b", "Headset", false, true}}));
    EXPECT_EQ(alice->mediaRoom()->selectedDevice(kind), "mic-b");
    await(alice->pickMicrophone(&control, menu));
    EXPECT_TRUE(shown.at(1).selected);
    EXPECT_FALSE(shown.at(0).selected);

    // A control that has gone shows no menu.
    auto gone = std::make_unique<QObject>();
    // A QPointer turns null when its object is deleted, which is how the controller can notice
    // that the control went away.
    QPointer<QObject> goneControl = gone.get();
    gone.reset();
    await(alice->pickSpeaker(goneControl, menu));
    // One menu for the camera and two for the microphone; the speaker's was not shown.
    EXPECT_EQ(menus, 3);
    // Without a list of its own the engine offers one device per kind at least.
    engine.setDevices(QStringLiteral("videoinput"), std::nullopt);
    EXPECT_FALSE(engine.mediaDevices(QStringLiteral("videoinput")).isEmpty());
    EXPECT_FALSE(engine.mediaDevices(QStringLiteral("audiooutput")).isEmpty());
}

TEST_F(GroupCallControllerTest, ModerationGoesToTheCompanyServerAndItsAnswersShow) {
    const QString group = makeGroup();
    FakeCompanyServer company;
    // The company server asks who a token belongs to, and the fake homeserver that issued it
    // supplies the answer. Moderation thus goes through a real exchange of tokens.
    company.setOpenIdVerifier(
        [this](const QString &token) { return homeserver.openIdUserId(token); });
    company.serveCallModeration([](const QString &, const QJsonObject &) { return 1; });
    GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds, group);
    // The address ends in a slash here and has none in the next test; requests have to reach the
    // server in both forms.
    setup.companyServiceUrl = company.baseUrl().toString() + QStringLiteral("/");
    alice = std::make_unique<GroupCallController>(setup);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return alice->mediaRoom() && !alice->mediaState().connecting &&
                   alice->mediaRoom()->connectionState() == CallConnectionState::connected;
        },
        30000));
    const std::shared_ptr<Room> room = client->getRoomById(group);
    const LanguageScope english(Language::english);
    ASSERT_TRUE(canModerateCall(*room));
    // Moderation depends on the target as well: Alice may act on Bob but not on herself.
    EXPECT_TRUE(canModerateCallParticipant(*room, bobId));
    EXPECT_FALSE(canModerateCallParticipant(*room, aliceId));
    CallModerationState &moderation = alice->moderation();

    // Mute everyone: no "user_id"; a second tap while it runs is dropped.
    QCoro::Task<void> running = moderation.run(CallModerationAction::mute, std::nullopt);
    EXPECT_TRUE(moderation.isPending(CallModerationAction::mute, std::nullopt));
    // Same action and same target as the one in progress, so it returns without a request. The
    // count of 1 below confirms it.
    await(moderation.run(CallModerationAction::mute, std::nullopt));
    await(std::move(running));
    EXPECT_FALSE(moderation.isPending(CallModerationAction::mute, std::nullopt));
    EXPECT_FALSE(moderation.lastFailure());
    ASSERT_EQ(company.requestCount("calls/moderate"), 1);
    const QJsonObject all =
        QJsonDocument::fromJson(company.lastRequest("calls/moderate").body).object();
    EXPECT_EQ(all.value("room_id"), group);
    EXPECT_EQ(all.value("action"), "mute");
    EXPECT_EQ(all.value("device_id"), "DEV");
    EXPECT_FALSE(all.contains("user_id"));
    // Only checks that a token is present, since its value is chosen by the homeserver.
    EXPECT_FALSE(all.value("openid_token").toString().isEmpty());

    await(moderation.run(CallModerationAction::remove, bobId));
    const QJsonObject one =
        QJsonDocument::fromJson(company.lastRequest("calls/moderate").body).object();
    EXPECT_EQ(one.value("action"), "remove");
    EXPECT_EQ(one.value("user_id"), bobId);

    struct Case {
        ScriptedResponse answer;
        CallModerationFailure failure;
        const char *text;
    };
    // Each failure has its own status: 403, 401 and 404 are told apart, and 500 means unavailable.
    // The last case succeeds with status 200 but carries text where a number belongs, which is
    // treated as unavailable too. The user sees a special text only for the missing permission.
    const Case cases[] = {
        {ScriptedResponse::json(QJsonObject{{"error", "forbidden"}}, 403),
         CallModerationFailure::notAllowed, "You don’t have permission"},
        {ScriptedResponse::json(QJsonObject{}, 401), CallModerationFailure::invalidOpenid,
         "Couldn’t do it. Try again"},
        {ScriptedResponse::json(QJsonObject{}, 404), CallModerationFailure::noCall,
         "Couldn’t do it. Try again"},
        {ScriptedResponse::json(QJsonObject{}, 500), CallModerationFailure::unavailable,
         "Couldn’t do it. Try again"},
        {ScriptedResponse::json(QJsonObject{{"affected", "two"}}),
         CallModerationFailure::unavailable, "Couldn’t do it. Try again"},
    };
    for (const Case &c : cases) {
        // The queued answer serves one request; after it the regular handler replies again, which
        // lets the action after the loop succeed.
        company.enqueue(QStringLiteral("calls/moderate"), c.answer);
        await(moderation.run(CallModerationAction::mute, bobId));
        EXPECT_EQ(moderation.lastFailure(), c.failure) << c.answer.status;
        EXPECT_EQ(moderation.failureText(), QString::fromUtf8(c.text)) << c.answer.status;
    }
    // The next action clears the failure.
    await(moderation.run(CallModerationAction::mute, bobId));
    EXPECT_FALSE(moderation.lastFailure());
    EXPECT_TRUE(moderation.failureText().isEmpty());
    EXPECT_EQ(
        inLanguage(Language::thai,
                   [] { return callModerationFailureText(CallModerationFailure::notAllowed); }),
        "คุณไม่มีสิทธิ์");

    // Bob is not in the call: he can be rung, and shows "Ringing" for 30 s.
    const QList<CallParticipantRow> rows = alice->participantRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).userId, aliceId);
    // Whoever already has a row is left out, so Alice is missing and Bob remains.
    EXPECT_EQ(ringableCallMembers(*room, rows), QStringList{bobId});
    await(moderation.ringMember(bobId));
    EXPECT_TRUE(moderation.isRinging(bobId));
    EXPECT_FALSE(moderation.lastFailure());
    QList<QJsonObject> rings;
    for (const QJsonObject &event : eventsOf(eventType::rtcNotification, group)) {
        const QJsonObject content = event.value("content").toObject();
        // The group's opening notification has the same event type. Filtering by the mentioned
        // user leaves only the ring aimed at Bob.
        if (content.value("m.mentions").toObject().value("user_ids").toArray().contains(bobId)) {
            rings.append(content);
        }
    }
    ASSERT_EQ(rings.size(), 1);
    EXPECT_EQ(rings.at(0).value("notification_type"), "ring");
    // The ring names the event that started the call, which is the one the summary watcher
    // follows.
    EXPECT_EQ(rings.at(0).value("com.zavivari.call.start_event_id"),
              alice->summaryWatcher()->watched().eventId);
    // At 29 s the mark is still there, and one second later it goes, without any answer from Bob.
    clock->advance(29s);
    EXPECT_TRUE(moderation.isRinging(bobId));
    clock->advance(1s);
    ASSERT_TRUE(processEventsUntil([&] { return !moderation.isRinging(bobId); }));
}

TEST_F(GroupCallControllerTest, AliceMutesAndRemovesBobWhoReadsWhatTheModeratorDid) {
    const QString group = makeGroup();
    FakeCompanyServer company;
    company.setOpenIdVerifier(
        [this](const QString &token) { return homeserver.openIdUserId(token); });
    // The company server has the media server mute or remove the named participant.
    company.serveCallModeration([this](const QString &, const QJsonObject &body) {
        // Moderation requests name a user, while the media server knows participants by user and
        // device, so Bob's device is appended.
        const QString identity = body.value("user_id").toString() + QStringLiteral(":BOB");
        if (body.value("action") == "mute") {
            engine.muteByServer(identity, CallTrackSource::microphone);
        } else {
            engine.removeByServer(identity);
        }
        return 1;
    });
    GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds, group);
    setup.companyServiceUrl = company.baseUrl().toString();
    alice = std::make_unique<GroupCallController>(setup);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return alice->mediaRoom() &&
                   alice->mediaRoom()->connectionState() == CallConnectionState::connected;
        },
        30000));
    const std::shared_ptr<Room> bobRoom = bobClient->getRoomById(group);
    ASSERT_TRUE(processEventsUntil(
        [&] { return bobRoom && getCallMemberships(*bobRoom, clock->now()).size() == 1; }));
    QList<CallModerationEvent> bobEvents;
    GroupCallSetup bobSetup = setupFor(bobClient.get(), *bobHistory, bobSounds, group);
    // Collects the events outside the controller, so that the removal can still be read after it
    // has ended Bob's call.
    bobSetup.onEvent = [&bobEvents](CallModerationEvent event) { bobEvents.append(event); };
    bob = std::make_unique<GroupCallController>(bobSetup);
    // Bob's microphone must be on before he is muted, or there would be no change for him to be
    // told about.
    ASSERT_TRUE(processEventsUntil([&] { return bob->isMicrophoneOn(); }, 30000));

    const LanguageScope english(Language::english);
    await(alice->moderation().run(CallModerationAction::mute, bobId));
    ASSERT_TRUE(processEventsUntil([&] { return bob->moderationNotice().has_value(); }));
    EXPECT_EQ(callModerationNoticeText(*bob->moderationNotice()), "A group moderator muted you");
    EXPECT_EQ(inLanguage(Language::thai,
                         [] { return callModerationNoticeText(CallModerationEvent::muted); }),
              "ผู้ดูแลกลุ่มปิดไมค์ของคุณ");
    EXPECT_FALSE(bob->isMicrophoneOn());
    // The notice belongs to the person muted and not to the moderator who did it.
    EXPECT_FALSE(alice->moderationNotice());
    // Alice's row of Bob shows his microphone off.
    ASSERT_TRUE(processEventsUntil([&] {
        // Returns false as long as Bob has no row, so a missing row is not mistaken for a muted
        // one.
        for (const CallParticipantRow &row : alice->participantRows()) {
            if (row.userId == bobId) {
                return !row.microphoneOn;
            }
        }
        return false;
    }));

    await(alice->moderation().run(CallModerationAction::remove, bobId));
    // Waits on the collected events and not on bob's state, because a removal also closes his
    // call.
    ASSERT_TRUE(
        processEventsUntil([&] { return bobEvents.contains(CallModerationEvent::removed); }));
    EXPECT_EQ(callModerationNoticeText(CallModerationEvent::removed),
              "You were removed from the call");
}

TEST_F(GroupCallControllerTest, OnlyAHigherPowerLevelModeratesAParticipant) {
    // Bob's view, with Carol as the other member.
    const QString group = makeGroup();
    // Carol has no client. She exists only in the power levels, which is all that these checks
    // read.
    const QString carolId = QStringLiteral("@carol:localhost");
    ASSERT_TRUE(processEventsUntil([&] { return bobClient->getRoomById(group) != nullptr; }));
    const std::shared_ptr<Room> room = bobClient->getRoomById(group);
    struct Case {
        int own;
        int other;
        bool moderates;
        bool actsOnOther;
    };
    // Moderating at all takes 50, and acting on somebody takes a level above theirs. With 50
    // against 50 Bob is a moderator but cannot touch Carol, with 100 against 50 he can, and 49 is
    // just too low even against 0.
    const Case cases[] = {{50, 50, true, false}, {100, 50, true, true}, {49, 0, false, false}};
    for (const Case &c : cases) {
        const QJsonObject levels{{"users", QJsonObject{{bobId, c.own}, {carolId, c.other}}},
                                 {"users_default", 0}};
        // Written straight into the client's room, with no sync involved. Each case replaces the
        // levels of the one before, as the state key is the same.
        room->storeStateEvent(Event(levels, QStringLiteral("m.room.power_levels"),
                                    QStringLiteral("$levels") + QString::number(c.own), aliceId,
                                    clock->now(), room.get(), EventStatus::synced, std::nullopt,
                                    QString()));
        // Confirms that the levels were taken over, so that a failure below is about the
        // permission rule and not about the preparation.
        ASSERT_EQ(room->ownPowerLevel(), c.own);
        ASSERT_EQ(room->powerLevelOf(carolId), c.other);
        EXPECT_EQ(canModerateCall(*room), c.moderates) << c.own;
        EXPECT_EQ(canModerateCallParticipant(*room, carolId), c.actsOnOther) << c.own << c.other;
        EXPECT_FALSE(canModerateCallParticipant(*room, bobId)) << "never the own rows";
    }
    // A direct chat has no moderation at all.
    EXPECT_FALSE(canModerateCall(*client->getRoomById(roomId)));
}

TEST(CallModeration, AFailedRingClearsRingingAtOnceAndDisposalStopsEverything) {
    auto fakeClock = std::make_shared<FakeClock>();
    bool fail = true;
    int notices = 0;
    // The state is given its two operations as functions, one to ring a member and one to run an
    // action, plus a clock for the expiry of the ringing mark. No room or server is needed.
    CallModerationState state(
        [&fail](QString) -> QCoro::Task<void> {
            if (fail) {
                throw Exception(QStringLiteral("The ring was not sent"));
            }
            co_return;
        },
        [](CallModerationAction, std::optional<QString>) -> QCoro::Task<int> { co_return 1; },
        fakeClock);
    QObject::connect(&state, &CallModerationState::changed, [&notices] { ++notices; });
    // The exception from the ring function does not reach the caller. It turns into a failure, and
    // the mark is removed without waiting for its 30 seconds.
    await(state.ringMember(QStringLiteral("@b:s")));
    EXPECT_FALSE(state.isRinging(QStringLiteral("@b:s")));
    EXPECT_EQ(state.lastFailure(), CallModerationFailure::unavailable);
    // The second attempt succeeds and thereby also clears the failure left by the first.
    fail = false;
    await(state.ringMember(QStringLiteral("@b:s")));
    EXPECT_TRUE(state.isRinging(QStringLiteral("@b:s")));
    EXPECT_FALSE(state.lastFailure());
    // A second ring while the first is marked does nothing.
    const int before = notices;
    await(state.ringMember(QStringLiteral("@b:s")));
    EXPECT_EQ(notices, before);
    // Ends the ringing mark without a notification. The count taken earlier must therefore still
    // hold after disposal, after the time at which the mark would have expired, and after another
    // action.
    state.dispose();
    EXPECT_FALSE(state.isRinging(QStringLiteral("@b:s")));
    fakeClock->advance(30s);
    await(state.run(CallModerationAction::mute, std::nullopt));
    EXPECT_EQ(notices, before) << "a disposed state tells nothing";
}

TEST(CallModeration, MuteEveryoneAndRemovalAskFirstAndOneMuteDoesNot) {
    const LanguageScope english(Language::english);
    auto fakeClock = std::make_shared<FakeClock>();
    QList<std::pair<CallModerationAction, std::optional<QString>>> sent;
    // Records what would be sent, so the test can separate being asked from acting.
    CallModerationState state(
        [](QString) -> QCoro::Task<void> { co_return; },
        [&sent](CallModerationAction action, std::optional<QString> userId) -> QCoro::Task<int> {
            sent.append({action, userId});
            co_return 1;
        },
        fakeClock);
    QStringList asked;
    bool answer = false;
    // Notes each question, with " !" added if it is marked as destructive, and gives the current
    // answer. Both captures are references, so changing answer later affects the next question.
    const auto confirm = [&asked,
                          &answer](CallModerationConfirmation question) -> QCoro::Task<bool> {
        asked.append(question.title + (question.destructive ? " !" : ""));
        co_return answer;
    };
    const QString bob = QStringLiteral("@b:s");
    // Cancelled: nothing is sent.
    await(runCallModerationAction(&state, CallModerationAction::mute, std::nullopt, confirm));
    await(runCallModerationAction(&state, CallModerationAction::remove, bob, confirm));
    // Two questions, and only the removal is destructive, since a muted member can switch the
    // microphone on again.
    EXPECT_EQ(asked, (QStringList{"Mute everyone", "Remove from call !"}));
    EXPECT_TRUE(sent.isEmpty());
    // One mute goes at once.
    await(runCallModerationAction(&state, CallModerationAction::mute, bob, confirm));
    // Still two questions: muting a single person went through although answer is false, so the
    // confirmation was not consulted.
    EXPECT_EQ(asked.size(), 2);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).second, bob);
    answer = true;
    await(runCallModerationAction(&state, CallModerationAction::remove, bob, confirm));
    // With consent the removal is sent once, after the single mute.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(1).first, CallModerationAction::remove);
    EXPECT_EQ(
        inLanguage(
            Language::thai,
            [] {
                return callModerationConfirmation(CallModerationAction::mute, std::nullopt)->title;
            }),
        "ปิดไมค์ทุกคน");
}

TEST(CallModeration, PowerLevelsRowOrderAndPendingKeys) {
    // The key is the action and its target, with an asterisk for everyone. Matrix user ids start
    // with "@", so the asterisk cannot clash with a real user.
    EXPECT_EQ(moderationPendingKey(CallModerationAction::mute, std::nullopt), "mute/*");
    EXPECT_EQ(moderationPendingKey(CallModerationAction::remove, QStringLiteral("@b:s")),
              "remove/@b:s");
    // Filled in an order that differs from the expected one, so the test fails if the rows are
    // returned as they came. By name alone "Bob" would precede "hand", so the third place of Bob
    // is due to the raised hand.
    QList<CallParticipantRow> rows(4);
    rows[0].userId = "@z:s";
    rows[0].displayName = "zed";
    rows[1].userId = "@b:s";
    rows[1].displayName = "Bob";
    rows[2].userId = "@me:s";
    rows[2].displayName = "Me";
    rows[3].userId = "@h:s";
    rows[3].displayName = "hand";
    rows[3].handRaised = true;
    QStringList order;
    for (const CallParticipantRow &row : sortedCallParticipantRows(rows, "@me:s")) {
        order.append(row.userId);
    }
    // The own first, then a raised hand, then by code unit: "Bob" before "zed".
    EXPECT_EQ(order, (QStringList{"@me:s", "@h:s", "@b:s", "@z:s"}));
}

// Errors come as free text from different sources, so the check works on their wording. Upper and
// lower case do not matter, and a space, an underscore and a hyphen between the words are treated
// alike.
TEST(CallMediaPermission, ErrorTexts) {
    struct Case {
        const char *text;
        bool permission;
    };
    // The negative cases guard against too wide a match: "could not start" contains "not" without
    // speaking of permission, and a busy device is a failure that no setting would cure.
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
