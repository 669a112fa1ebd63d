#include "app/qml_views.h"
#include "app/theme.h"
#include "calls/group_call_test_fixture.h"
#include "pages/call/call_page_controller.h"
#include "support/fake_company_server.h"
#include "support/named_item.h"
#include "support/quick_input.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <gtest/gtest.h>

namespace zv::testing {
namespace {

// The call page over a real call: Alice's page drives her controller, Bob answers with his.
class CallPageControllerTest : public GroupCallControllerTest {
protected:
    std::unique_ptr<CallPageController> pageFor(GroupCallController &call, const QString &inRoom,
                                                Client *of = nullptr) {
        CallPageController::Environment environment;
        environment.client = std::shared_ptr<Client>(of ? of : client.get(), [](Client *) {});
        environment.clock = clock;
        auto page = std::make_unique<CallPageController>(std::move(environment), inRoom, &call);
        QObject::connect(page.get(), &CallPageController::closeRequested,
                         [this] { ++closeRequests; });
        page->init();
        page->setArea(1000, 700);
        return page;
    }

    // Alice calls Bob in their direct chat, with video; Bob's call answers her ring.
    void bobAnswers(CallIntent intent) {
        const std::shared_ptr<Room> bobRoom = bobClient->getRoomById(roomId);
        ASSERT_TRUE(
            processEventsUntil([&] { return alice->notificationEventId().has_value(); }, 30000));
        ASSERT_TRUE(processEventsUntil(
            [&] { return getCallMemberships(*bobRoom, clock->now()).size() == 1; }));
        GroupCallSetup bobSetup = setupFor(bobClient.get(), *bobHistory, bobSounds);
        bobSetup.ringEvent = await(bobRoom->getEventById(*alice->notificationEventId()));
        bobSetup.intent = intent;
        ASSERT_TRUE(bobSetup.ringEvent);
        bob = std::make_unique<GroupCallController>(bobSetup);
    }

    void startAlice(CallIntent intent, const QString &inRoom = {}) {
        GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds, inRoom);
        setup.onClosed = [this] { ++aliceClosed; };
        setup.intent = intent;
        alice = std::make_unique<GroupCallController>(setup);
    }

    std::optional<CallMediaParticipant> aliceAsBobSeesHer() const {
        if (!bob || !bob->mediaRoom()) {
            return std::nullopt;
        }
        for (const CallMediaParticipant &p : bob->mediaRoom()->remoteParticipants()) {
            if (p.identity == aliceId + ":DEV") {
                return p;
            }
        }
        return std::nullopt;
    }

    const LanguageScope english{Language::english};
    int closeRequests = 0;
};

TEST_F(CallPageControllerTest, ADirectCallRingsThenShowsThePartnersDecryptedVideo) {
    startAlice(CallIntent::video);
    auto page = pageFor(*alice, roomId);
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().ringing(); }, 30000));
    EXPECT_EQ(page->body(), CallPageController::Body::Calling);
    EXPECT_EQ(page->callingStatus(), "Calling…");
    EXPECT_EQ(page->statusText(), "Calling…");
    EXPECT_FALSE(page->group());

    bobAnswers(CallIntent::video);
    const QString bobCamera = bobId + ":BOB_camera";
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return page->body() == CallPageController::Body::Tiles && page->tiles().size() == 1 &&
                   page->tiles().at(0).key == bobCamera;
        },
        30000));
    // The partner is featured; the own tile sits alone in the strip.
    EXPECT_TRUE(page->tiles().at(0).featured);
    EXPECT_TRUE(page->tiles().at(0).contain);
    EXPECT_EQ(page->stripSide(), CallPageController::StripSide::Right);
    ASSERT_EQ(page->stripTiles().size(), 1);
    EXPECT_EQ(page->stripTiles().at(0).key, aliceId + ":DEV_camera");
    EXPECT_EQ(page->stripTiles().at(0).width, 256);
    // Without display names the tiles are named after the user ids' local parts.
    EXPECT_EQ(page->tiles().at(0).displayName, QStringLiteral("Bob"));
    EXPECT_EQ(page->stripTiles().at(0).displayName, QStringLiteral("Alice"));

    // Bob's camera reaches Alice's view as the decrypted test card.
    QVideoSink sink;
    page->attachVideo(page->tiles().at(0).identity, page->tiles().at(0).videoSource, &sink);
    ASSERT_TRUE(processEventsUntil([&] { return sink.videoFrame().isValid(); }, 30000));
    EXPECT_EQ(sink.videoFrame().size(), QSize(320, 180));

    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().answeredAt().has_value(); }));
    EXPECT_EQ(page->durationText(), "00:00");
    clock->advance(59s);
    EXPECT_EQ(page->durationText(), "00:59");

    // The page's hang-up ends Alice's call and asks the overlay to close the page.
    page->hangUp();
    EXPECT_EQ(aliceClosed, 1);
    EXPECT_TRUE(alice->closed());
    EXPECT_EQ(closeRequests, 1);
    page->hangUp();
    EXPECT_EQ(aliceClosed, 1);
    EXPECT_EQ(closeRequests, 1);
    page.reset();
}

TEST_F(CallPageControllerTest, TheMicrophoneAndCameraTogglesDriveTheCall) {
    startAlice(CallIntent::video);
    auto page = pageFor(*alice, roomId);
    bobAnswers(CallIntent::voice);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            const std::optional<CallMediaParticipant> seen = aliceAsBobSeesHer();
            return page->joined() && seen && seen->hasSourceOn(CallTrackSource::camera) &&
                   seen->hasSourceOn(CallTrackSource::microphone);
        },
        30000));
    EXPECT_TRUE(page->microphoneOn());
    EXPECT_TRUE(page->cameraOn());

    await(page->toggleMicrophoneTask());
    ASSERT_TRUE(processEventsUntil(
        [&] { return !aliceAsBobSeesHer()->hasSourceOn(CallTrackSource::microphone); }));
    EXPECT_FALSE(page->microphoneOn());
    // The own mute is not a moderator's.
    EXPECT_TRUE(page->moderationNotice().isEmpty());

    await(page->toggleCameraTask());
    ASSERT_TRUE(processEventsUntil(
        [&] { return !aliceAsBobSeesHer()->hasSourceOn(CallTrackSource::camera); }));
    EXPECT_FALSE(page->cameraOn());
    // A muted camera still counts as camera video: the own tile shows the avatar.
    ASSERT_TRUE(processEventsUntil([&] {
        return !page->stripTiles().isEmpty() &&
               page->stripTiles().at(0).key == aliceId + ":DEV_camera" &&
               !page->stripTiles().at(0).videoShown;
    }));

    await(page->toggleMicrophoneTask());
    ASSERT_TRUE(processEventsUntil(
        [&] { return aliceAsBobSeesHer()->hasSourceOn(CallTrackSource::microphone); }));
    EXPECT_TRUE(page->microphoneOn());
}

// A screen Alice shares shows on both pages, on Bob's as a tile of her screen, and goes from
// both when she stops it; the media room shares the chosen screen with the capture settings.
TEST_F(CallPageControllerTest, AScreenShareShowsOnBothPagesUntilItStops) {
    startAlice(CallIntent::voice);
    auto alicePage = pageFor(*alice, roomId);
    bobAnswers(CallIntent::voice);
    auto bobPage = pageFor(*bob, roomId, bobClient.get());
    ASSERT_TRUE(processEventsUntil(
        [&] { return alicePage->joined() && bobPage->joined() && aliceAsBobSeesHer(); }, 30000));
    CallCaptureSource side;
    side.id = QStringLiteral("screen:1");
    side.name = QStringLiteral("Side screen");
    engine.setCaptureSources(QList<CallCaptureSource>{side});
    QObject chooser;
    const GroupCallController::CaptureSourceChooser chooseIt =
        [](QList<CallCaptureSource> sources) -> QCoro::Task<std::optional<QString>> {
        co_return sources.value(0).id;
    };
    const QString aliceScreen = aliceId + ":DEV_screen_share";
    const auto bobSeesHerScreen = [&] {
        const QList<CallPageTile> tiles = bobPage->tiles() + bobPage->stripTiles();
        return std::any_of(tiles.begin(), tiles.end(),
                           [&](const CallPageTile &tile) { return tile.key == aliceScreen; });
    };

    await(alice->toggleScreenShare(&chooser, chooseIt));
    ASSERT_TRUE(processEventsUntil([&] { return alicePage->screenSharing() && bobSeesHerScreen(); },
                                   30000));
    EXPECT_EQ(loopbackOf(*alice)->screenShareOptions(),
              (CallScreenShareOptions{"screen:1", QSize(1920, 1080), 15, 2500000}));

    await(alice->toggleScreenShare(&chooser, chooseIt));
    ASSERT_TRUE(processEventsUntil(
        [&] { return !alicePage->screenSharing() && !bobSeesHerScreen(); }, 30000));
    EXPECT_FALSE(loopbackOf(*alice)->screenShareOptions());
    engine.setCaptureSources(std::nullopt);
    bobPage.reset();
    alicePage.reset();
}

TEST_F(CallPageControllerTest, FocusSetsMovesAndClears) {
    startAlice(CallIntent::video);
    auto page = pageFor(*alice, roomId);
    bobAnswers(CallIntent::video);
    ASSERT_TRUE(processEventsUntil(
        [&] { return page->tiles().size() == 1 && page->stripTiles().size() == 1; }, 30000));
    const QString partner = page->tiles().at(0).key;
    const QString own = page->stripTiles().at(0).key;
    page->toggleFocus(own);
    EXPECT_EQ(alice->mediaState().focusedTileKey, own);
    EXPECT_EQ(page->tiles().at(0).key, own);
    page->toggleFocus(partner);
    EXPECT_EQ(alice->mediaState().focusedTileKey, partner);
    EXPECT_EQ(page->tiles().at(0).key, partner);
    page->toggleFocus(partner);
    EXPECT_FALSE(alice->mediaState().focusedTileKey);
    // The first of two tiles is featured again by the next rule.
    EXPECT_EQ(page->tiles().at(0).key, partner);
}

TEST_F(CallPageControllerTest, ADeclineShowsDeclinedThenClosesThePage) {
    startAlice(CallIntent::voice);
    auto page = pageFor(*alice, roomId);
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().ringing(); }, 30000));
    const std::optional<Event> ring =
        await(bobClient->getRoomById(roomId)->getEventById(*alice->notificationEventId()));
    ASSERT_TRUE(ring);
    ASSERT_TRUE(await(sendCallDecline(*ring)));
    ASSERT_TRUE(processEventsUntil([&] { return page->callingStatus() == "Declined"; }));
    EXPECT_EQ(page->body(), CallPageController::Body::Calling);
    EXPECT_EQ(page->statusText(), "Declined");
    EXPECT_EQ(closeRequests, 0);
    clock->advance(2s);
    ASSERT_TRUE(processEventsUntil([&] { return closeRequests == 1; }));
    EXPECT_EQ(aliceClosed, 1);
}

TEST_F(CallPageControllerTest, AnUnansweredCallShowsNoAnswer) {
    startAlice(CallIntent::voice);
    auto page = pageFor(*alice, roomId);
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().ringing(); }, 30000));
    clock->advance(45s);
    ASSERT_TRUE(processEventsUntil([&] { return page->callingStatus() == "No answer"; }));
    EXPECT_EQ(page->statusText(), "No answer");
    clock->advance(2s);
    ASSERT_TRUE(processEventsUntil([&] { return closeRequests == 1; }));
}

// The call page goes while the partner's device still rings: the ring ends with it, and
// neither its timeout nor the page's close runs afterwards.
TEST_F(CallPageControllerTest, DisposingThePageDuringTheRingEndsItWithoutItsTimers) {
    startAlice(CallIntent::voice);
    auto page = pageFor(*alice, roomId);
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().ringing(); }, 30000));
    page->dispose();
    alice->dispose();
    EXPECT_TRUE(alice->ringState().disposed());
    EXPECT_FALSE(alice->ringState().ringing());
    clock->advance(45s);
    clock->advance(2s);
    EXPECT_FALSE(alice->ringState().outcome()) << "the ring timeout never ran";
    EXPECT_EQ(closeRequests, 0);
}

// At the end of an unanswered call the outcome stands under the room's name, full screen and
// in the small window alike: no text lies over another.
TEST_F(CallPageControllerTest, TheOutcomeStandsClearOfTheNameFullScreenAndSmall) {
    startAlice(CallIntent::voice);
    auto page = pageFor(*alice, roomId);
    ASSERT_TRUE(processEventsUntil([&] { return alice->ringState().ringing(); }, 30000));
    clock->advance(45s);
    ASSERT_TRUE(processEventsUntil([&] { return page->callingStatus() == "No answer"; }));

    prepareQmlViews();
    QQmlEngine engine;
    prepareQmlEngine(engine);
    struct Size {
        const char *name;
        int width;
        int height;
        bool minimised;
    };
    for (const Size &size :
         {Size{"full screen", 1000, 800, false}, Size{"small", 256, 256, true}}) {
        SCOPED_TRACE(size.name);
        QQuickWindow window;
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/CallPage.qml")));
        std::unique_ptr<QQuickItem> item(
            qobject_cast<QQuickItem *>(component.createWithInitialProperties(
                {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(page.get())},
                 {QStringLiteral("roomId"), roomId},
                 {QStringLiteral("minimised"), size.minimised},
                 {QStringLiteral("width"), size.width},
                 {QStringLiteral("height"), size.height}})));
        ASSERT_NE(item, nullptr) << component.errorString().toStdString();
        item->setParentItem(window.contentItem());
        window.resize(size.width, size.height);
        window.show();
        ASSERT_TRUE(processEventsUntil([&] {
            QQuickItem *status = named(item.get(), QStringLiteral("call_calling_status"));
            return status && status->isVisible() && status->property("text") == "No answer";
        }));
        ASSERT_NO_FATAL_FAILURE(waitUntilPlaced(&window));
        const auto sceneRect = [](QQuickItem *of) {
            return of->mapRectToScene(QRectF(0, 0, of->width(), of->height()));
        };
        QList<QRectF> buttons;
        for (QQuickItem *button :
             named(item.get(), QStringLiteral("call_control_bar"))->childItems()) {
            if (button->isVisible()) {
                buttons.append(sceneRect(button));
            }
        }
        // The control bar is one row.
        ASSERT_FALSE(buttons.isEmpty());
        for (const QRectF &button : buttons) {
            EXPECT_EQ(button.top(), buttons.first().top());
        }
        // The texts drawn, each whole (nothing clips it) and clear of the buttons.
        QList<std::pair<QString, QRectF>> shown;
        for (const char *name : {"call_room_name", "call_status_line", "call_duration",
                                 "call_calling_name", "call_calling_status"}) {
            QQuickItem *text = named(item.get(), QString::fromLatin1(name));
            ASSERT_TRUE(text) << name;
            if (!text->isVisible() || text->property("text").toString().isEmpty()) {
                continue;
            }
            const QRectF rect = sceneRect(text);
            for (QQuickItem *up = text->parentItem(); up; up = up->parentItem()) {
                if (up->clip()) {
                    EXPECT_TRUE(sceneRect(up).contains(rect)) << name << " is cut";
                }
            }
            for (const QRectF &button : buttons) {
                EXPECT_FALSE(rect.intersects(button)) << name << " lies under a button";
            }
            shown.append({QString::fromLatin1(name), rect});
        }
        ASSERT_GE(shown.size(), 3);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
                    << shown[i].first.toStdString() << " and " << shown[j].first.toStdString();
            }
        }
        item.reset();
    }
}

TEST_F(CallPageControllerTest, AGroupCallWaitsInTheLobbyThenShowsTheTiles) {
    // The first authorisation fails: the call stays in the lobby with the error.
    media.server().enqueue("POST", "/sfu/get",
                           ScriptedResponse::matrixError(500, "M_UNKNOWN", "Down for a moment"));
    const QString group = makeGroup();
    startAlice(CallIntent::voice, group);
    auto page = pageFor(*alice, group);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return page->body() == CallPageController::Body::Lobby && page->hasError() &&
                   !page->connecting();
        },
        30000));
    EXPECT_EQ(page->joinText(), "Start call");
    EXPECT_TRUE(page->joinEnabled());
    EXPECT_EQ(page->errorText(), "Could not connect. Try again");
    EXPECT_FALSE(page->offersSettings());

    QStringList joinTexts;
    QList<bool> joinEnabled;
    QObject::connect(page.get(), &CallPageController::changed, [&] {
        if (page->body() == CallPageController::Body::Lobby) {
            joinTexts.append(page->joinText());
            joinEnabled.append(page->joinEnabled());
        }
    });
    page->join();
    ASSERT_TRUE(
        processEventsUntil([&] { return page->body() == CallPageController::Body::Tiles; }, 30000));
    EXPECT_TRUE(page->group());
    // While it connected the button said so and could not be pressed.
    ASSERT_FALSE(joinTexts.isEmpty());
    EXPECT_EQ(joinTexts.first(), "Loading…");
    EXPECT_FALSE(joinEnabled.first());
    EXPECT_FALSE(page->hasError());
    EXPECT_EQ(page->participantCount(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return page->statusText() == "1 active call members"; }));
    // Alone in the call: the own tile, featured.
    ASSERT_EQ(page->tiles().size(), 1);
    EXPECT_EQ(page->tiles().at(0).key, aliceId + ":DEV_none");
}

TEST_F(CallPageControllerTest, ALostConnectionSaysSoWhileTheCallRejoinsAndCanBeHungUp) {
    startAlice(CallIntent::voice);
    auto page = pageFor(*alice, roomId);
    bobAnswers(CallIntent::voice);
    ASSERT_TRUE(processEventsUntil(
        [&] { return page->joined() && alice->ringState().answeredAt().has_value(); }, 30000));
    EXPECT_EQ(page->statusText(), "2 active call members");
    engine.dropConnection(aliceId + ":DEV");
    ASSERT_TRUE(
        processEventsUntil([&] { return page->statusText() == "Call lost. Reconnecting"; }));
    EXPECT_TRUE(page->statusWarning());
    // Hanging up while it rejoins ends the call and closes the page.
    page->hangUp();
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(alice->closed());
}

TEST_F(CallPageControllerTest, TheHandButtonRaisesAndLowersTheOwnHand) {
    const QString group = makeGroup();
    alice = connectedAliceCall(group);
    auto page = pageFor(*alice, group);
    ASSERT_TRUE(
        processEventsUntil([&] { return page->body() == CallPageController::Body::Tiles; }));
    EXPECT_FALSE(page->handRaised());
    await(page->toggleHandTask());
    ASSERT_TRUE(processEventsUntil([&] {
        return page->handRaised() && !page->tiles().isEmpty() && page->tiles().at(0).handRaised;
    }));
    EXPECT_EQ(eventsOf(eventType::reaction, group).size(), 1);
    await(page->toggleHandTask());
    ASSERT_TRUE(processEventsUntil([&] { return !page->handRaised(); }));
    EXPECT_FALSE(page->tiles().at(0).handRaised);
}

TEST_F(CallPageControllerTest, APageWithoutItsCallAsksToClose) {
    CallPageController::Environment environment;
    environment.client = std::shared_ptr<Client>(client.get(), [](Client *) {});
    environment.clock = clock;
    CallPageController page(std::move(environment), roomId, nullptr);
    int closes = 0;
    QObject::connect(&page, &CallPageController::closeRequested, [&] { ++closes; });
    page.init();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(page.hasCall());
    EXPECT_FALSE(page.joinEnabled());
    page.join();
    page.toggleMicrophone();
    page.hangUp();
    EXPECT_EQ(closes, 1);
}

// Alice rings everyone in a group and Bob answers her ring: each page shows the other's
// decrypted test card, Alice's raised hand shows on Bob's page, and when Alice mutes Bob his
// page says a moderator did.
TEST_F(CallPageControllerTest, AGroupRingAnsweredShowsEachOthersCardTheHandAndTheMute) {
    const QString group = makeGroup();
    FakeCompanyServer company;
    company.setOpenIdVerifier(
        [this](const QString &token) { return homeserver.openIdUserId(token); });
    company.serveCallModeration([this](const QString &, const QJsonObject &body) {
        engine.muteByServer(body.value("user_id").toString() + QStringLiteral(":BOB"),
                            CallTrackSource::microphone);
        return 1;
    });
    GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds, group);
    setup.onClosed = [this] { ++aliceClosed; };
    setup.intent = CallIntent::video;
    setup.ringMode = RingMode::ringEveryone;
    setup.companyServiceUrl = company.baseUrl().toString();
    alice = std::make_unique<GroupCallController>(setup);
    auto alicePage = pageFor(*alice, group);
    ASSERT_TRUE(
        processEventsUntil([&] { return alice->notificationEventId().has_value(); }, 30000));
    const auto ring = [&]() -> QJsonObject {
        for (const QJsonObject &event : eventsOf(eventType::rtcNotification, group)) {
            return event.value("content").toObject();
        }
        return {};
    };
    EXPECT_EQ(ring().value("notification_type").toString(), "ring");

    const std::shared_ptr<Room> bobRoom = bobClient->getRoomById(group);
    ASSERT_TRUE(bobRoom);
    ASSERT_TRUE(processEventsUntil(
        [&] { return getCallMemberships(*bobRoom, clock->now()).size() == 1; }, 30000));
    GroupCallSetup bobSetup = setupFor(bobClient.get(), *bobHistory, bobSounds, group);
    bobSetup.ringEvent = await(bobRoom->getEventById(*alice->notificationEventId()));
    ASSERT_TRUE(bobSetup.ringEvent);
    bobSetup.intent = CallIntent::video;
    bob = std::make_unique<GroupCallController>(bobSetup);
    auto bobPage = pageFor(*bob, group, bobClient.get());

    // Each sees the other's camera as the decrypted test card.
    const auto tileOf = [](CallPageController &page,
                           const QString &key) -> std::optional<CallPageTile> {
        for (const QList<CallPageTile> &tiles : {page.tiles(), page.stripTiles()}) {
            for (const CallPageTile &tile : tiles) {
                if (tile.key == key) {
                    return tile;
                }
            }
        }
        return std::nullopt;
    };
    const QString bobCamera = bobId + ":BOB_camera";
    const QString aliceCamera = aliceId + ":DEV_camera";
    ASSERT_TRUE(processEventsUntil(
        [&] { return tileOf(*alicePage, bobCamera) && tileOf(*bobPage, aliceCamera); }, 30000));
    QVideoSink aliceSees;
    QVideoSink bobSees;
    const CallPageTile bobOnAlices = *tileOf(*alicePage, bobCamera);
    const CallPageTile aliceOnBobs = *tileOf(*bobPage, aliceCamera);
    alicePage->attachVideo(bobOnAlices.identity, bobOnAlices.videoSource, &aliceSees);
    bobPage->attachVideo(aliceOnBobs.identity, aliceOnBobs.videoSource, &bobSees);
    ASSERT_TRUE(processEventsUntil(
        [&] { return aliceSees.videoFrame().isValid() && bobSees.videoFrame().isValid(); }, 30000));
    EXPECT_EQ(aliceSees.videoFrame().size(), QSize(320, 180));
    EXPECT_EQ(bobSees.videoFrame().size(), QSize(320, 180));

    // Alice's raised hand on Bob's page.
    EXPECT_FALSE(tileOf(*bobPage, aliceCamera)->handRaised);
    await(alicePage->toggleHandTask());
    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<CallPageTile> tile = tileOf(*bobPage, aliceCamera);
        return tile && tile->handRaised;
    }));

    // Alice mutes Bob: his page tells him a moderator did.
    ASSERT_TRUE(processEventsUntil([&] { return bobPage->microphoneOn(); }, 30000));
    EXPECT_TRUE(bobPage->moderationNotice().isEmpty());
    await(alice->moderation().run(CallModerationAction::mute, bobId));
    ASSERT_TRUE(processEventsUntil(
        [&] { return bobPage->moderationNotice() == "A group moderator muted you"; }));
    EXPECT_FALSE(bobPage->microphoneOn());
    EXPECT_TRUE(alicePage->moderationNotice().isEmpty());
    // Bob leaves first: Alice's call, the last, is summed up when she does.
    bobPage.reset();
    await(bob->close());
    bob.reset();
    alicePage.reset();
}

TEST_F(CallPageControllerTest, TheViewShowsThePartnersTileWithItsTestCard) {
    startAlice(CallIntent::video);
    auto page = pageFor(*alice, roomId);
    bobAnswers(CallIntent::video);
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return page->body() == CallPageController::Body::Tiles && page->tiles().size() == 1;
        },
        30000));

    prepareQmlViews();
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQuickWindow window;
    QQmlComponent component(&engine,
                            QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/CallPage.qml")));
    std::unique_ptr<QQuickItem> item(
        qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue<QObject *>(page.get())},
             {QStringLiteral("roomId"), roomId},
             {QStringLiteral("width"), 1000},
             {QStringLiteral("height"), 800}})));
    ASSERT_NE(item, nullptr) << component.errorString().toStdString();
    item->setParentItem(window.contentItem());
    window.resize(1000, 800);
    window.show();

    const QString tileName = QStringLiteral("call_tile_") + bobId + ":BOB_camera";
    // Every change of the call builds the tiles again; each is looked up afresh.
    const auto videoOf = [&]() -> QQuickItem * {
        return named(named(item.get(), tileName), QStringLiteral("call_tile_video"));
    };
    const auto frameShown = [&] {
        QQuickItem *video = videoOf();
        auto *sink = video ? video->property("videoSink").value<QVideoSink *>() : nullptr;
        return sink && sink->videoFrame().isValid() && video->isVisible();
    };
    ASSERT_TRUE(processEventsUntil(frameShown, 30000));
    QQuickItem *tile = named(item.get(), tileName);
    EXPECT_EQ(named(item.get(), QStringLiteral("call_room_name"))->property("text").toString(),
              page->roomName());
    EXPECT_FALSE(named(item.get(), QStringLiteral("call_join"))->isVisible());
    EXPECT_TRUE(named(item.get(), QStringLiteral("call_hang_up"))->isVisible());
    EXPECT_FALSE(named(tile, QStringLiteral("call_tile_audio_unavailable"))->isVisible());
    // The tile area took the page's size.
    EXPECT_GT(page->tiles().at(0).width, 400);
    // Hang up is drawn in the theme's error colour itself, beside the icon.
    QQuickItem *hangUp = named(item.get(), QStringLiteral("call_hang_up"));
    const QColor error = Theme::of(engine)->error();
    const QPointF beside = hangUp->mapToScene(QPointF(hangUp->width() * 0.2, hangUp->height() / 2));
    const QColor drawn = window.grabWindow().pixelColor(beside.toPoint());
    EXPECT_LE(std::abs(drawn.red() - error.red()) + std::abs(drawn.green() - error.green()) +
                  std::abs(drawn.blue() - error.blue()),
              6)
        << drawn.name().toStdString() << " for " << error.name().toStdString();

    QMetaObject::invokeMethod(named(item.get(), QStringLiteral("call_hang_up")), "clicked");
    ASSERT_TRUE(processEventsUntil([&] { return closeRequests == 1; }));
    item.reset();
}

} // namespace
} // namespace zv::testing
