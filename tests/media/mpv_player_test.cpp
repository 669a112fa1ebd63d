#include "../support/coro.h"
#include "media/mpv_player.h"
#include "support/encoded_media.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    const QImage frame = player.frame(QSize(32, 24));
    ASSERT_EQ(frame.size(), QSize(32, 24));
    const QColor middle = frame.pixelColor(16, 12);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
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
