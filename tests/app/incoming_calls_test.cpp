#include "app/active_call.h"
#include "app/app_router.h"
#include "app/call_overlay_state.h"
#include "app/clients_controller.h"
#include "app/incoming_call_sheet_state.h"
#include "app/incoming_calls.h"
#include "app/ring_manager.h"
#include "app/ringtone_scope.h"
#include "calls/call_event_contents.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "services/settings_store.h"
#include "support/language_scope.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

// Plays what it opens until paused.
class RingPlayer : public MediaPlayer {
public:
    void open(const QString &path) override {
        openedPath = path;
        setDuration(2640);
        emit opened();
    }
    void play() override { setPlaying(true); }
    void pause() override { setPlaying(false); }
    void seek(qint64 ms) override { setPosition(ms); }
    void setSpeed(double speed) override { setSpeedValue(speed); }
    void setVolume(double volume) override { setVolumeValue(volume); }
    QString openedPath;
};
using namespace std::chrono_literals;

const QString sessionId = QStringLiteral("call-1");

// What the app's call holder was asked to start.
struct StartedCall {
    QString roomId;
    std::optional<QString> ringId;
    CallIntent intent = CallIntent::voice;
    bool replace = false;
};

// Alice with a direct chat with Bob and the group "Plans" with Bob; Bob rings her. The rings,
// the sheet and the overlay are the app's; the call holder opens a call page per start.
class IncomingCallsTest : public SignedInRoomFixture {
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
        ASSERT_TRUE(processEventsUntil([&] { return direct->directChatPartnerId() == bob; }));
        settings = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        shared = std::shared_ptr<Client>(client.get(), [](Client *) {});
        clients->append(shared);
        controller = std::make_unique<ClientsController>(
            clients, *settings,
            [](QString) -> QCoro::Task<std::shared_ptr<Client>> {
                throw Exception("No sign-in here");
                co_return std::shared_ptr<Client>();
            },
            clock);
        router = std::make_unique<AppRouter>(*controller);
        controller->setRouter(router.get());
        controller->setActiveClient(shared);

        ActiveCall::Environment calls;
        calls.clients = controller.get();
        calls.settings = settings.get();
        calls.clock = clock;
        activeCall = std::make_unique<ActiveCall>(calls);
        RingManagerCallbacks callbacks;
        callbacks.onRingEnded = [this](Client &of, const Event &ring, RingEndReason reason) {
            ended.append({ring.eventId, reason});
            activeCall->writeRingRow(of, ring, reason);
        };
        callbacks.sendCallDecline = [this](Event ring) -> QCoro::Task<void> {
            co_await sendCallDecline(std::move(ring));
            ++declinesSent;
        };
        rings = std::make_unique<RingManager>(clock, callbacks);

        IncomingCalls::Environment incoming;
        incoming.clients = controller.get();
        incoming.rings = rings.get();
        incoming.clock = clock;
        incoming.startCall = [this](std::shared_ptr<Client>, QString inRoom,
                                    std::optional<Event> ring, CallIntent intent, bool replace) {
            started.append(
                {inRoom, ring ? std::optional(ring->eventId) : std::nullopt, intent, replace});
            controller->openCallPage(inRoom);
        };
        calls_ = std::make_unique<IncomingCalls>(incoming);
        QObject::connect(calls_.get(), &IncomingCalls::incomingCallSheetShown,
                         [this](IncomingCallSheetState *sheet) { sheets.append(sheet); });

        CallOverlayState::Environment overlayEnvironment;
        overlayEnvironment.clients = controller.get();
        overlayEnvironment.rings = rings.get();
        overlayEnvironment.incoming = calls_.get();
        overlayEnvironment.hangUp = [this](const QString &inRoom) { hungUp.append(inRoom); };
        overlay = std::make_unique<CallOverlayState>(overlayEnvironment);
    }

    void TearDown() override {
        overlay.reset();
        calls_.reset();
        rings.reset();
        activeCall.reset();
        router.reset();
        controller.reset();
        SignedInRoomFixture::TearDown();
    }

    Event event(Room &in, const QString &id, const QString &type, const QString &sender,
                QJsonObject content, std::optional<QString> stateKey = std::nullopt) {
        return Event(std::move(content), type, id, sender, clock->now(), &in, EventStatus::synced,
                     std::nullopt, std::move(stateKey));
    }

    // Bob's ring in the room, his call membership beside it.
    Event ring(Room &in, const QString &id, const QString &intent = QStringLiteral("voice"),
               qint64 lifetimeMs = 45000) {
        const QJsonObject member{{"focus_active", QJsonObject{{"type", "livekit"}}},
                                 {"expires", 3600000},
                                 {"created_at", clock->now().toMSecsSinceEpoch()},
                                 {"com.zavivari.call.session_id", sessionId}};
        in.storeStateEvent(event(in, "$member-" + id, "org.matrix.msc3401.call.member", bob, member,
                                 "_" + bob + "_BOB"));
        const QJsonObject content{{"notification_type", "ring"},
                                  {"sender_ts", clock->now().toMSecsSinceEpoch()},
                                  {"lifetime", lifetimeMs},
                                  {"m.mentions", QJsonObject{{"user_ids", QJsonArray{alice}}}},
                                  {"m.call.intent", intent},
                                  {"com.zavivari.call.session_id", sessionId}};
        return event(in, id, "org.matrix.msc4075.rtc.notification", bob, content);
    }

    // Registers the ring and runs what the notifications run for a new one.
    void ringIn(const Event &incoming) {
        ASSERT_TRUE(rings->addRing(*client, incoming));
        calls_->showFirstRing();
    }

    CallHistoryStore &history() { return *activeCall->historyOf(alice); }

    QList<QJsonObject> sentOfType(const QString &inRoom, const QString &type) const {
        QList<QJsonObject> found;
        for (const QJsonObject &sent : homeserver.roomEvents(inRoom)) {
            if (sent.value("type").toString() == type) {
                found.append(sent);
            }
        }
        return found;
    }

    QString directId;
    std::shared_ptr<Room> direct;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<Client> shared;
    std::shared_ptr<ClientList> clients = std::make_shared<ClientList>();
    std::unique_ptr<ClientsController> controller;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<ActiveCall> activeCall;
    std::unique_ptr<RingManager> rings;
    std::unique_ptr<IncomingCalls> calls_;
    std::unique_ptr<CallOverlayState> overlay;
    QList<QPointer<IncomingCallSheetState>> sheets;
    QList<StartedCall> started;
    QList<std::pair<QString, RingEndReason>> ended;
    QStringList hungUp;
    // Declines whose send has finished.
    int declinesSent = 0;
};

TEST_F(IncomingCallsTest, AVoiceRingOffersTwoButtonsAndAVideoRingThree) {
    LanguageScope english(Language::english);
    struct Case {
        const char *name;
        bool group;
        QString intent;
        QStringList actions;
        QString title;
        QString caller;
    };
    const Case cases[] = {
        {"direct voice", false, "voice", {"decline", "answer"}, "Incoming call", ""},
        {"direct video", false, "video", {"decline", "answer", "answerVideo"}, "Incoming call", ""},
        {"group voice", true, "voice", {"decline", "answer"}, "Group call", "Bob"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Room &in = c.group ? *room : *direct;
        const Event incoming = ring(in, QStringLiteral("$ring%1").arg(++n), c.intent);
        ringIn(incoming);
        ASSERT_EQ(sheets.size(), n);
        IncomingCallSheetState *sheet = sheets.last();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->actions(), c.actions);
        EXPECT_EQ(sheet->title(), c.title);
        EXPECT_EQ(sheet->callerName(), c.caller);
        EXPECT_EQ(sheet->roomName(), in.displayName());
        EXPECT_EQ(sheet->actionLabel("answerVideo"), "Answer with video");
        EXPECT_EQ(sheet->actionLabel("decline"), "Decline");
        rings->end(*client, incoming.eventId, RingEndReason::answeredElsewhere);
        EXPECT_TRUE(sheet->closed());
    }
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(IncomingCallsTest, AnsweringWithVideoOpensAFreshFullScreenCallPageInTheRoom) {
    const Event incoming = ring(*direct, "$ring", "video");
    ringIn(incoming);
    ASSERT_EQ(sheets.size(), 1);
    ASSERT_TRUE(calls_->shownSheet());
    controller->setCallDisplayPosition(ClientsController::CallDisplayPosition::top);
    sheets[0]->trigger(IncomingCallSheetState::answerVideoAction);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].roomId, directId);
    EXPECT_EQ(started[0].ringId, std::optional<QString>("$ring"));
    EXPECT_EQ(started[0].intent, CallIntent::video);
    EXPECT_FALSE(started[0].replace);
    EXPECT_FALSE(rings->isRinging(*client, incoming));
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0].second, RingEndReason::accepted);
    EXPECT_TRUE(overlay->active());
    EXPECT_EQ(overlay->roomId(), directId);
    EXPECT_EQ(overlay->callRequestCounter(), 1);
    EXPECT_TRUE(overlay->fullScreen());
    EXPECT_FALSE(overlay->bannerShown());
    ASSERT_TRUE(processEventsUntil([&] { return router->path() == "/rooms/" + directId; }));
    EXPECT_TRUE(history().entries().isEmpty()) << "an answered ring writes no missed row";
}

TEST_F(IncomingCallsTest, ARingAnsweredElsewhereClosesTheSheetAndWritesNoRow) {
    const Event incoming = ring(*direct, "$ring");
    ringIn(incoming);
    ASSERT_EQ(sheets.size(), 1);
    bool answered = true;
    QObject::connect(sheets[0], &IncomingCallSheetState::finished,
                     [&answered](bool value) { answered = value; });
    rings->end(*client, incoming.eventId, RingEndReason::answeredElsewhere);
    EXPECT_TRUE(sheets[0]->closed());
    EXPECT_FALSE(answered);
    EXPECT_FALSE(calls_->shownSheet());
    EXPECT_TRUE(started.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(history().entries().isEmpty());
}

TEST_F(IncomingCallsTest, ARingThatExpiresWithTheSheetOpenEndsMissedExactlyOnce) {
    const Event incoming = ring(*direct, "$ring", "video");
    ringIn(incoming);
    ASSERT_EQ(sheets.size(), 1);
    clock->advance(45001ms);
    ASSERT_TRUE(processEventsUntil([&] { return history().entries().size() == 1; }));
    EXPECT_TRUE(sheets[0]->closed());
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0], std::pair(QStringLiteral("$ring"), RingEndReason::missed));
    const CallHistoryEntry row = history().entries().at(0);
    EXPECT_EQ(row.direction, CallDirection::missed);
    EXPECT_TRUE(row.video);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(sheets.size(), 1) << "no ring is left to show";
}

TEST_F(IncomingCallsTest, DecliningFromTheSheetSendsTheDeclineAndWritesADeclinedRow) {
    const Event incoming = ring(*direct, "$ring");
    ringIn(incoming);
    ASSERT_EQ(sheets.size(), 1);
    sheets[0]->trigger(IncomingCallSheetState::declineAction);
    EXPECT_TRUE(sheets[0]->closed());
    ASSERT_TRUE(processEventsUntil([&] { return declinesSent == 1; }));
    ASSERT_EQ(sentOfType(directId, "com.zavivari.call.decline").size(), 1);
    const QJsonObject sent = sentOfType(directId, "com.zavivari.call.decline").at(0);
    EXPECT_EQ(sent.value("content").toObject(),
              (QJsonObject{{"m.relates_to",
                            QJsonObject{{"rel_type", "m.reference"}, {"event_id", "$ring"}}}}));
    ASSERT_TRUE(processEventsUntil([&] { return history().entries().size() == 1; }));
    EXPECT_EQ(history().entries().at(0).direction, CallDirection::declined);
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(IncomingCallsTest, DuringACallARingShowsTheBannerAndEndAndAnswerOpensANewPage) {
    LanguageScope english(Language::english);
    controller->openCallPage(roomId);
    ASSERT_EQ(overlay->callRequestCounter(), 1);
    const Event incoming = ring(*direct, "$ring");
    ringIn(incoming);
    EXPECT_TRUE(sheets.isEmpty()) << "no sheet during a call";
    EXPECT_TRUE(overlay->bannerShown());
    EXPECT_EQ(overlay->bannerText(), direct->displayName() + " is calling");
    EXPECT_FALSE(calls_->acceptIncomingCall(*client, incoming))
        << "answering is refused while a call page is open";
    EXPECT_TRUE(started.isEmpty());

    overlay->endAndAnswer();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].roomId, directId);
    EXPECT_TRUE(started[0].replace);
    EXPECT_EQ(overlay->roomId(), directId);
    EXPECT_EQ(overlay->callRequestCounter(), 2) << "a new counter: a new call page";
    EXPECT_FALSE(overlay->bannerShown());
    EXPECT_TRUE(sheets.isEmpty());
}

TEST_F(IncomingCallsTest, ARingLeftWhenTheCallPageClosesIsShownInTheSheet) {
    controller->openCallPage(roomId);
    const Event incoming = ring(*direct, "$ring");
    ringIn(incoming);
    EXPECT_TRUE(sheets.isEmpty());
    overlay->pageClosed(0);
    EXPECT_TRUE(overlay->active()) << "an older page's close leaves the call window";
    EXPECT_TRUE(hungUp.isEmpty());
    overlay->pageClosed(1);
    EXPECT_EQ(hungUp, QStringList{roomId});
    EXPECT_FALSE(overlay->active());
    EXPECT_FALSE(overlay->bannerShown());
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]->ring().eventId, "$ring");

    // Declined from the banner's twin in the sheet's place: the banner's decline.
    controller->openCallPage(roomId);
    EXPECT_FALSE(sheets[0]->closed()) << "the sheet stays while its ring rings";
    overlay->declineBannerRing();
    EXPECT_TRUE(sheets[0]->closed());
    ASSERT_TRUE(processEventsUntil([&] { return declinesSent == 1; }));
    ASSERT_EQ(sentOfType(directId, "com.zavivari.call.decline").size(), 1);
}

TEST_F(IncomingCallsTest, TheSmallWindowSitsAtTheTopRightAndFullScreenFillsTheWindow) {
    controller->openCallPage(roomId);
    EXPECT_TRUE(overlay->fullScreen());
    EXPECT_EQ(overlay->windowGeometry(1000, 700), QRectF(0, 0, 1000, 700));
    EXPECT_EQ(overlay->windowRadius(), 0);
    EXPECT_EQ(overlay->windowBorder(), 0);
    overlay->setFullScreen(false);
    EXPECT_EQ(controller->callDisplayPosition(), ClientsController::CallDisplayPosition::top);
    EXPECT_EQ(overlay->windowGeometry(1000, 700), QRectF(1000 - 8 - 256, 86, 256, 256));
    overlay->setAreaSize(QSizeF(1000, 700));
    EXPECT_EQ(overlay->windowRect(), QRectF(1000 - 8 - 256, 86, 256, 256));
    EXPECT_EQ(overlay->windowRadius(), 18);
    EXPECT_EQ(overlay->windowBorder(), 1);
    EXPECT_EQ(overlay->windowElevation(), 4);
    EXPECT_EQ(overlay->animationDuration(), 320);
    const QEasingCurve curve = overlay->animationCurve();
    // The cubic (0.645, 0.045, 0.355, 1.0): slow out of the start, half way at the middle.
    EXPECT_LT(curve.valueForProgress(0.2), 0.1);
    EXPECT_NEAR(curve.valueForProgress(0.5), 0.5, 0.02);
    EXPECT_GT(curve.valueForProgress(0.8), 0.9);
    // A started call opens full screen again.
    controller->openCallPage(directId);
    EXPECT_TRUE(overlay->fullScreen());
}

TEST_F(IncomingCallsTest, ARemovalFromTheCallShowsTheMessageBarForFourSeconds) {
    LanguageScope english(Language::english);
    QList<std::pair<QString, int>> shown;
    QObject::connect(controller.get(), &ClientsController::messageBarShown,
                     [&shown](const QString &text, int ms) {
                         shown.append({text, ms});
                     });
    controller->openCallPage(roomId);
    overlay->removedFromCall();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], std::pair(QStringLiteral("You were removed from the call"), 4000));
}

TEST_F(IncomingCallsTest, TheSheetRingsWhileItsViewShowsAndStopsWhenItCloses) {
    QList<QPointer<RingPlayer>> players;
    IncomingCalls::Environment environment;
    environment.clients = controller.get();
    environment.rings = rings.get();
    environment.clock = clock;
    environment.ringtone = [&](Client &) {
        RingtoneScope::Environment ringtone;
        ringtone.ringsAlways = [] { return true; };
        ringtone.ringtoneOn = [] { return false; };
        ringtone.sound = {dir.filePath(QStringLiteral("sounds")), [&players]() -> MediaPlayer * {
                              auto *player = new RingPlayer;
                              players.append(player);
                              return player;
                          }};
        return new RingtoneScope(ringtone);
    };
    IncomingCalls ringing(environment);
    QList<QPointer<IncomingCallSheetState>> shown;
    QObject::connect(&ringing, &IncomingCalls::incomingCallSheetShown,
                     [&shown](IncomingCallSheetState *sheet) { shown.append(sheet); });
    const Event incoming = ring(*direct, "$ring");
    ASSERT_TRUE(rings->addRing(*client, incoming));
    ringing.showFirstRing();
    ASSERT_EQ(shown.size(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(players.isEmpty()) << "nothing rings before the view shows";
    shown[0]->viewShown();
    ASSERT_TRUE(processEventsUntil([&] { return players.size() == 1 && players[0]->playing(); }));
    EXPECT_TRUE(players[0]->openedPath.endsWith(QStringLiteral("/call_ring.mp3")));
    rings->end(*client, incoming.eventId, RingEndReason::answeredElsewhere);
    EXPECT_TRUE(shown[0]->closed());
    ASSERT_TRUE(processEventsUntil([&] { return players.isEmpty() || !players[0]; }))
        << "the ring's player goes with the closed sheet";
}

} // namespace
} // namespace zv
