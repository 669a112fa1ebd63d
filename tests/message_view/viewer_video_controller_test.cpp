#include "../support/coro.h"
#include "../support/fake_clock.h"
#include "../support/scripted_video_player.h"
#include "api/logger.h"
#include "media/media_download_coordinator.h"
#include "message_view/inline_video_state.h"
#include "message_view/viewer_video_controller.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::processEventsUntil;
using testing::ScriptedVideoPlayer;
using testing::ScriptedVideoPlayers;

Event video(const QString &eventId) {
    return Event(QJsonObject{{"msgtype", "m.video"},
                             {"body", "clip.mp4"},
                             {"url", QString("mxc://example.org/" + eventId.mid(1))},
                             {"info", QJsonObject{{"mimetype", "video/mp4"}, {"size", 100}}}},
                 QStringLiteral("m.room.message"), eventId, QStringLiteral("@a:example.org"),
                 QDateTime::currentDateTimeUtc(), nullptr);
}

class ViewerVideoControllerTest : public ::testing::Test {
protected:
    void SetUp() override { ViewerVideoController::resetSharedVolume(); }
    void TearDown() override { ViewerVideoController::resetSharedVolume(); }

    std::unique_ptr<ViewerVideoController> controllerFor(const QString &eventId) {
        auto controller = std::make_unique<ViewerVideoController>();
        controller->setFileStore(&store);
        controller->setEvent(video(eventId));
        controller->setCurrent(true);
        return controller;
    }

    QTemporaryDir temp;
    QByteArray bytes = QByteArray(100, 'v');
    ScriptedVideoPlayers scripted;
    bool &neverOpens = scripted.neverOpens;
    QList<QPointer<ScriptedVideoPlayer>> &players = scripted.players;
    PlaybackFileStore store{
        temp.path(),
        [this](Event, std::function<void(qint64)>) -> QCoro::Task<QByteArray> { co_return bytes; }};
};

TEST_F(ViewerVideoControllerTest, AVideoLoadsAndPlaysWhenItIsThePageShown) {
    auto controller = controllerFor("$a");
    controller->load();
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->player() && controller->player()->playing(); }));
    EXPECT_FALSE(controller->loading());
    EXPECT_EQ(controller->failure(), ViewerVideoController::NoFailure);
    const QString path = players[0]->openedPath;
    EXPECT_TRUE(QFile::exists(path));
    controller.reset();
    EXPECT_FALSE(QFile::exists(path)); // the playback file goes with the page
}

// The badge shows while the video loads, and again while its playback waits for the file.
TEST_F(ViewerVideoControllerTest, TheLoadingBadgeShowsWhileLoadingAndWhilePlaybackWaits) {
    auto controller = controllerFor("$a");
    EXPECT_FALSE(controller->loadingBadge());
    controller->load();
    EXPECT_TRUE(controller->loadingBadge());
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->player() && controller->player()->playing(); }));
    EXPECT_FALSE(controller->loadingBadge());
    int changes = 0;
    QObject::connect(controller.get(), &ViewerVideoController::stateChanged, [&] { ++changes; });
    players[0]->buffer(true);
    EXPECT_TRUE(controller->loadingBadge());
    EXPECT_GE(changes, 1);
    controller->togglePlay(); // paused, it waits for nothing
    EXPECT_FALSE(controller->loadingBadge());
    controller->togglePlay();
    players[0]->buffer(false);
    EXPECT_FALSE(controller->loadingBadge());
}

TEST_F(ViewerVideoControllerTest, KeysPlaySeekAndChangeTheSharedVolume) {
    auto controller = controllerFor("$a");
    controller->load();
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->player() != nullptr && !controller->loading(); }));
    MediaPlayer *player = controller->player();

    EXPECT_TRUE(controller->handleKey(Qt::Key_Space));
    EXPECT_FALSE(player->playing());
    EXPECT_TRUE(controller->handleKey(Qt::Key_Space, true, true)); // a repeat does nothing
    EXPECT_FALSE(player->playing());
    EXPECT_FALSE(controller->handleKey(Qt::Key_Space, false)); // key-up
    EXPECT_TRUE(controller->handleKey(Qt::Key_Left));
    EXPECT_EQ(player->position(), 0); // before the start lands on 0
    player->seek(58000);
    EXPECT_TRUE(controller->handleKey(Qt::Key_Right));
    EXPECT_EQ(player->position(), 60000); // past the end lands on the duration
    EXPECT_FALSE(controller->handleKey(Qt::Key_Escape));

    controller->setVolume(0);
    EXPECT_TRUE(controller->muted());
    EXPECT_EQ(player->volume(), 0);
    EXPECT_TRUE(controller->handleKey(Qt::Key_Up));
    EXPECT_FALSE(controller->muted());
    EXPECT_DOUBLE_EQ(controller->volume(), 0.1);
    EXPECT_DOUBLE_EQ(player->volume(), 0.1);

    // The volume is the process's: the next viewer starts with it.
    controller.reset();
    const auto next = controllerFor("$b");
    EXPECT_FALSE(next->muted());
    EXPECT_DOUBLE_EQ(next->volume(), 0.1);
}

TEST_F(ViewerVideoControllerTest, SpeedsCycle) {
    auto controller = controllerFor("$a");
    QList<double> speeds;
    for (int i = 0; i < 5; ++i) {
        controller->cycleSpeed();
        speeds.append(controller->speed());
    }
    EXPECT_EQ(speeds, (QList<double>{1.5, 2.0, 0.5, 1.0, 1.5}));
}

bool logged(const QString &message) {
    const QList<LogEvent> &entries = Logger::instance().entries;
    return std::any_of(entries.begin(), entries.end(), [&](const LogEvent &entry) {
        return entry.level == LogLevel::warning && entry.message == message;
    });
}

TEST_F(ViewerVideoControllerTest, ABrokenVideoOffersOnlyToSaveIt) {
    bytes = QByteArray(100, 'x');
    Logger::instance().entries.clear();
    auto controller = controllerFor("$a");
    controller->load();
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->failure() != ViewerVideoController::NoFailure; }));
    EXPECT_EQ(controller->failure(), ViewerVideoController::PlayFailure);
    EXPECT_EQ(controller->player(), nullptr);
    EXPECT_EQ(store.entryCount(), 0);
    // It failed while opening, not while playing.
    EXPECT_TRUE(logged(QStringLiteral("Unable to play video")));
    EXPECT_FALSE(logged(QStringLiteral("Video stopped: unrecognized file format")));
}

// A file the Telegram bridge no longer keeps: the page keeps its still, with no note to try
// again or save, and nothing is logged as a failure.
TEST_F(ViewerVideoControllerTest, AFileTheBridgeNoLongerKeepsEndsTheLoadWithoutANote) {
    PlaybackFileStore gone(temp.path(),
                           [](Event, std::function<void(qint64)>) -> QCoro::Task<QByteArray> {
                               throw MediaNotFound();
                               co_return QByteArray();
                           });
    Logger::instance().entries.clear();
    auto controller = controllerFor("$a");
    controller->setFileStore(&gone);
    bool loadingSeen = false;
    QObject::connect(controller.get(), &ViewerVideoController::stateChanged,
                     [&] { loadingSeen = loadingSeen || controller->loading(); });
    controller->load();
    ASSERT_TRUE(processEventsUntil([&] { return loadingSeen && !controller->loading(); }));
    EXPECT_EQ(controller->failure(), ViewerVideoController::NoFailure);
    EXPECT_EQ(controller->player(), nullptr);
    EXPECT_FALSE(logged(QStringLiteral("Unable to load video")));
    EXPECT_EQ(gone.entryCount(), 0);
}

TEST_F(ViewerVideoControllerTest, AVideoThatDoesNotOpenInTimeFails) {
    neverOpens = true;
    auto controller = controllerFor("$a");
    controller->setLimits(200, 3000);
    controller->load();
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->failure() != ViewerVideoController::NoFailure; }));
    EXPECT_EQ(controller->failure(), ViewerVideoController::PlayFailure);
    EXPECT_EQ(store.entryCount(), 0);
}

// The open limit runs on the app's clock: 20 s of a player that never opens end the load
// with "Video did not open" and the unplayable note; a moment less does not.
TEST_F(ViewerVideoControllerTest, AnOpenThatTakesTwentySecondsFailsWithVideoDidNotOpen) {
    using namespace std::chrono_literals;
    neverOpens = true;
    auto clock = std::make_shared<testing::FakeClock>();
    auto controller = controllerFor("$slow");
    controller->setClock(clock);
    Logger::instance().entries.clear();
    const auto didNotOpen = [] {
        return std::any_of(Logger::instance().entries.begin(), Logger::instance().entries.end(),
                           [](const LogEvent &entry) {
                               return entry.level == LogLevel::warning &&
                                      entry.message == QStringLiteral("Unable to play video") &&
                                      entry.error == QStringLiteral("Video did not open");
                           });
    };
    controller->load();
    ASSERT_TRUE(processEventsUntil([&] { return clock->pendingTimers() == 1; }));
    ASSERT_EQ(players.size(), 1);

    clock->advance(19999ms);
    EXPECT_FALSE(didNotOpen());
    EXPECT_TRUE(controller->loading()) << "still opening";
    EXPECT_EQ(controller->failure(), ViewerVideoController::NoFailure);
    EXPECT_NE(controller->player(), nullptr);

    clock->advance(1ms);
    EXPECT_TRUE(didNotOpen());
    EXPECT_FALSE(controller->loading());
    EXPECT_EQ(controller->failure(), ViewerVideoController::PlayFailure);
    EXPECT_EQ(controller->player(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return store.entryCount() == 0; }));
}

// Opening the viewer on a video while a chat video plays: the chat's player stops at once, and
// the viewer's player is made only after the chat's is gone. Another holder keeps the file, so
// the viewer has it without waiting for a download.
TEST_F(ViewerVideoControllerTest, APlayingChatVideoClosesBeforeTheViewersPlayerOpens) {
    InlineVideoCoordinator coordinator;
    auto tile = std::make_unique<InlineVideoState>();
    tile->setFileStore(&store);
    tile->setCoordinator(&coordinator);
    tile->setEvent(video("$a"));
    tile->setInView(true);
    ASSERT_TRUE(processEventsUntil(
        [&] { return tile->opened() && tile->player() && tile->player()->playing(); }));
    std::shared_ptr<PlaybackFileHandle> other;
    runDetached([](PlaybackFileStore *files,
                   std::shared_ptr<PlaybackFileHandle> *out) -> QCoro::Task<void> {
        *out = co_await files->acquire(video("$a"));
    }(&store, &other));
    ASSERT_TRUE(processEventsUntil([&] { return other != nullptr; }));

    const QPointer<MediaPlayer> chatPlayer = tile->player();
    QList<bool> chatPlayerGone;
    scripted.onCreate = [&] { chatPlayerGone.append(chatPlayer.isNull()); };
    auto controller = controllerFor("$a");
    controller->setCoordinator(&coordinator);
    controller->load();
    EXPECT_EQ(tile->player(), nullptr) << "the chat video stops at once";
    EXPECT_FALSE(tile->opened());
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->player() && controller->player()->playing(); }));
    EXPECT_EQ(chatPlayerGone, QList<bool>{true});
    EXPECT_EQ(tile->player(), nullptr) << "no chat video plays while the viewer is open";

    // The viewer closes: the chat's video plays again.
    scripted.onCreate = {};
    controller.reset();
    ASSERT_TRUE(processEventsUntil(
        [&] { return tile->opened() && tile->player() && tile->player()->playing(); }));
    other->release();
}

TEST_F(ViewerVideoControllerTest, AFailedDownloadCanBeTriedAgain) {
    int attempts = 0;
    PlaybackFileStore flaky(temp.path(),
                            [&](Event, std::function<void(qint64)>) -> QCoro::Task<QByteArray> {
                                if (++attempts == 1) {
                                    throw Exception(QStringLiteral("offline"));
                                }
                                co_return QByteArray(100, 'v');
                            });
    auto controller = controllerFor("$a");
    controller->setFileStore(&flaky);
    controller->load();
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->failure() == ViewerVideoController::LoadFailure; }));
    controller->load();
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->player() && controller->player()->playing(); }));
    EXPECT_EQ(controller->failure(), ViewerVideoController::NoFailure);
}

TEST_F(ViewerVideoControllerTest, ControlsHideWhilePlayingUnlessThePointerIsOverThem) {
    auto controller = controllerFor("$a");
    controller->setLimits(20000, 300);
    controller->load();
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->player() && controller->player()->playing(); }));
    EXPECT_TRUE(controller->controlsVisible());
    ASSERT_TRUE(processEventsUntil([&] { return !controller->controlsVisible(); }));

    // A touch on the picture while they are hidden only brings them back; a click plays or
    // pauses.
    controller->tapPicture(true);
    EXPECT_TRUE(controller->controlsVisible());
    EXPECT_TRUE(controller->player()->playing());
    ASSERT_TRUE(processEventsUntil([&] { return !controller->controlsVisible(); }));
    controller->tapPicture(false);
    EXPECT_FALSE(controller->player()->playing());
    controller->tapPicture(true);
    EXPECT_TRUE(controller->player()->playing());

    // The mouse moving over the page brings them back; the window repeating its place as it
    // draws does not keep them.
    controller->pointerMoved({10, 10});
    EXPECT_TRUE(controller->controlsVisible());
    ASSERT_TRUE(processEventsUntil([&] { return !controller->controlsVisible(); }));
    controller->pointerMoved({10, 10});
    EXPECT_FALSE(controller->controlsVisible());
    controller->pointerMoved({11, 10});
    EXPECT_TRUE(controller->controlsVisible());

    controller->setPointerOverControls(true);
    controller->showControls();
    EXPECT_TRUE(controller->controlsVisible());
    controller->togglePlay(); // paused: the controls stay
    controller->setPointerOverControls(false);
    EXPECT_TRUE(controller->controlsVisible());
}

TEST_F(ViewerVideoControllerTest, WithoutVideoPlaybackTheVideoIsOnlySaved) {
    MediaPlayer::setVideoPlaybackAvailable(false);
    auto controller = controllerFor("$a");
    controller->load();
    ASSERT_TRUE(processEventsUntil(
        [&] { return controller->failure() != ViewerVideoController::NoFailure; }));
    EXPECT_EQ(controller->failure(), ViewerVideoController::PlayFailure);
    EXPECT_TRUE(players.isEmpty());
}

// The picture takes the player's size once known, else the message's, else 400 x 300; a
// video that cannot play is never enlarged.
TEST(ViewerVideoPictureTest, SizesAndScales) {
    EXPECT_EQ(viewerVideoPictureSize(1280, 720, {}), QSizeF(1280, 720));
    EXPECT_EQ(viewerVideoPictureSize(1280, 720, {640, 360}), QSizeF(640, 360));
    EXPECT_EQ(viewerVideoPictureSize(1280, 720, {640, 0}), QSizeF(1280, 720));
    EXPECT_EQ(viewerVideoPictureSize(1280, 0, {}), QSizeF(400, 300));
    EXPECT_EQ(viewerVideoPictureSize(0, 0, {}), QSizeF(400, 300));
    struct Case {
        QSizeF picture;
        QSizeF available;
        bool unplayable;
        qreal scale;
    };
    for (const Case &c :
         {Case{{400, 300}, {800, 900}, false, 2}, Case{{400, 300}, {800, 900}, true, 1},
          Case{{1600, 900}, {800, 900}, true, 0.5}, Case{{400, 300}, {-10, 900}, false, 0}}) {
        EXPECT_DOUBLE_EQ(viewerVideoScale(c.picture, c.available, c.unplayable), c.scale)
            << c.picture.width() << "x" << c.picture.height() << " unplayable " << c.unplayable;
    }
}

} // namespace
} // namespace zv
