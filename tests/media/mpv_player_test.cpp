#include "../support/coro.h"
#include "media/mpv_player.h"
#include "media/mpv_shutdown.h"
#include "support/encoded_media.h"
#include "support/private_pulse_audio.h"
#include "support/test_inputs.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zv {
namespace {

using testing::processEventsUntil;

TEST(MpvPlayerTest, AToneOpensAndPlays) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("tone.wav");
    if (!testing::writeToneAudio(path, 3)) {
        GTEST_SKIP() << "this libmpv cannot encode audio";
    }
    MpvPlayer player(MpvPlayerOutputs{QStringLiteral("null"), QStringLiteral("null")});
    bool opened = false;
    QObject::connect(&player, &MediaPlayer::opened, [&] { opened = true; });
    player.open(path);
    ASSERT_TRUE(processEventsUntil([&] { return opened; }, 60000));
    // The encoder pads the last block.
    EXPECT_NEAR(double(player.duration()), 3000, 500);
    player.setSpeed(2);
    player.play();
    ASSERT_TRUE(processEventsUntil([&] { return player.position() > 200; }, 60000));
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(player.speed(), 2);
    player.pause();
    EXPECT_TRUE(processEventsUntil([&] { return !player.playing(); }, 60000));
}

// Without a sound device libmpv opens the file, then ends it when its audio output does not
// open: the player says that the file cannot be played here, never stays silent. The app's
// own choice of output either plays or says so.
TEST(MpvPlayerTest, AToneWithNowhereToSoundSaysItCannotBePlayed) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("tone.wav");
    if (!testing::writeToneAudio(path, 3)) {
        GTEST_SKIP() << "this libmpv cannot encode audio";
    }
    struct Case {
        const char *name;
        MpvPlayerOutputs outputs;
        bool mayPlay;
    };
    for (const Case &c : {Case{"missing device",
                               MpvPlayerOutputs{QStringLiteral("alsa"), QStringLiteral("null"),
                                                QStringLiteral("alsa/zv-no-such-device")},
                               false},
                          Case{"the app's outputs", MpvPlayerOutputs(), true}}) {
        SCOPED_TRACE(c.name);
        MpvPlayer player(c.outputs);
        std::optional<bool> unsupported;
        QObject::connect(&player, &MediaPlayer::failed,
                         [&](const QString &, bool value) { unsupported = value; });
        QObject::connect(&player, &MediaPlayer::opened, &player, [&player] { player.play(); });
        player.open(path);
        ASSERT_TRUE(processEventsUntil(
            [&] { return unsupported.has_value() || (c.mayPlay && player.position() > 200); },
            60000));
        if (unsupported) {
            EXPECT_TRUE(*unsupported);
            EXPECT_FALSE(player.playing());
        } else {
            EXPECT_TRUE(player.playing());
        }
    }
}

// Through a sound server (the test's own, with a null sink in place of a sound card) the
// voice message plays: its stream reaches the server and its position moves on.
TEST(MpvPlayerTest, AVoiceFilePlaysThroughASoundServer) {
    testing::PrivatePulseAudio pulse;
    ZV_REQUIRE_TEST_INPUT(pulse.missing());
    const QTemporaryDir folder;
    const QString path = folder.filePath("voice.wav");
    if (!testing::writeToneAudio(path, 4)) {
        GTEST_SKIP() << "this libmpv cannot encode audio";
    }
    MpvPlayer player(MpvPlayerOutputs{QStringLiteral("pulse"), QStringLiteral("null")});
    std::optional<QString> failure;
    QObject::connect(&player, &MediaPlayer::failed,
                     [&](const QString &error, bool) { failure = error; });
    QObject::connect(&player, &MediaPlayer::opened, &player, [&player] { player.play(); });
    player.open(path);
    ASSERT_TRUE(processEventsUntil(
        [&] { return failure.has_value() || !pulse.playingStreams().isEmpty(); }, 60000))
        << failure.value_or(QString()).toStdString();
    ASSERT_FALSE(failure) << failure->toStdString();
    const qint64 heardFrom = player.position();
    ASSERT_TRUE(processEventsUntil(
        [&] { return failure.has_value() || player.position() >= heardFrom + 500; }, 60000));
    EXPECT_FALSE(failure) << failure.value_or(QString()).toStdString();
    EXPECT_TRUE(player.playing());
    player.pause();
    EXPECT_TRUE(processEventsUntil([&] { return !player.playing(); }, 60000));
}

TEST(MpvPlayerTest, AVideoIsDrawnIntoFrames) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("red.mkv");
    if (!testing::writeColourVideo(path, "red", 64, 48, 2)) {
        GTEST_SKIP() << "this libmpv cannot encode video";
    }
    MpvPlayer player(MpvPlayerOutputs{QStringLiteral("null"), QStringLiteral("libmpv")});
    int frames = 0;
    QObject::connect(&player, &MediaPlayer::frameReady, [&] { ++frames; });
    player.open(path);
    player.play();
    ASSERT_TRUE(processEventsUntil(
        [&] { return frames > 0 && player.videoSize() == QSize(64, 48); }, 60000));
    // Small, a bubble's, the media viewer's and the least: every pixel is red and opaque (a
    // see-through frame leaves the window black where it is painted).
    for (const QSize size : {QSize(32, 24), QSize(400, 300), QSize(731, 548), QSize(1, 1)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QImage frame = player.frame(size);
        ASSERT_EQ(frame.size(), size);
        const QColor middle = frame.pixelColor(size.width() / 2, size.height() / 2);
        EXPECT_GT(middle.red(), 200);
        EXPECT_LT(middle.green(), 60);
        int seeThrough = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                seeThrough += qAlpha(frame.pixel(x, y)) != 255 ? 1 : 0;
            }
        }
        EXPECT_EQ(seeThrough, 0);
    }
}

// Holds the ends of players until the test lets them go, and tells on which thread they ran.
class HeldShutdowns {
public:
    HeldShutdowns() {
        MpvShutdown::setBeforeTerminate([state = state_] {
            std::unique_lock lock(state->mutex);
            state->thread = std::this_thread::get_id();
            // Bounded, so a failing test still ends.
            state->released.wait_for(lock, std::chrono::seconds(60), [&] { return state->open; });
        });
    }
    ~HeldShutdowns() {
        MpvShutdown::setBeforeTerminate({});
        release();
    }
    HeldShutdowns(const HeldShutdowns &) = delete;
    HeldShutdowns &operator=(const HeldShutdowns &) = delete;

    void release() {
        {
            const std::lock_guard lock(state_->mutex);
            state_->open = true;
        }
        state_->released.notify_all();
    }
    std::optional<std::thread::id> thread() const {
        const std::lock_guard lock(state_->mutex);
        return state_->thread;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
        std::optional<std::thread::id> thread;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST(MpvPlayerTest, DeletingAPlayingVideoLeavesTheUiThreadFreeWhileItsEngineEnds) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("blue.mkv");
    if (!testing::writeColourVideo(path, "blue", 64, 48, 10)) {
        GTEST_SKIP() << "this libmpv cannot encode video";
    }
    auto player = std::make_unique<MpvPlayer>(
        MpvPlayerOutputs{QStringLiteral("null"), QStringLiteral("libmpv")});
    int frames = 0;
    QObject::connect(player.get(), &MediaPlayer::frameReady, [&] { ++frames; });
    player->open(path);
    player->play();
    ASSERT_TRUE(processEventsUntil(
        [&] { return frames > 0 && player->playing() && player->position() > 0; }, 60000));

    // Earlier tests' players are over first, so only this one ends while held.
    ASSERT_TRUE(MpvShutdown::waitForPending(std::chrono::seconds(60)));
    HeldShutdowns held;
    const quint64 endedBefore = MpvShutdown::finishedCount();
    player.reset();
    // The deletion is back while the engine is still running: its end waits on another thread.
    EXPECT_EQ(MpvShutdown::finishedCount(), endedBefore);
    EXPECT_GE(MpvShutdown::pendingCount(), 1);
    bool served = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&served] { served = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(processEventsUntil([&] { return served && held.thread().has_value(); }, 60000));
    EXPECT_NE(*held.thread(), std::this_thread::get_id());
    EXPECT_EQ(MpvShutdown::finishedCount(), endedBefore);

    // The engine, still playing, calls nothing of the player any more; once let go it ends.
    held.release();
    ASSERT_TRUE(
        processEventsUntil([&] { return MpvShutdown::finishedCount() > endedBefore; }, 60000));
    EXPECT_TRUE(MpvShutdown::waitForPending(std::chrono::seconds(60)));
    EXPECT_EQ(MpvShutdown::pendingCount(), 0);
}

TEST(MpvPlayerTest, AFileOfNoKnownFormatFails) {
    const QTemporaryDir folder;
    const QString path = folder.filePath("broken.ogg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, '\x17'));
    file.close();
    MpvPlayer player(MpvPlayerOutputs{QStringLiteral("null"), QStringLiteral("null")});
    std::optional<bool> unsupported;
    QObject::connect(&player, &MediaPlayer::failed,
                     [&](const QString &, bool value) { unsupported = value; });
    player.open(path);
    ASSERT_TRUE(processEventsUntil([&] { return unsupported.has_value(); }, 60000));
    EXPECT_TRUE(*unsupported);
}

} // namespace
} // namespace zv
