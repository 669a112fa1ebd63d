#include "media/mpv_video_preview.h"
#include "media/test_images.h"
#include "support/coro.h"
#include "support/encoded_media.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(MpvVideoPreviewTest, TakesTheFirstFrameAndTheLength) {
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("red.mkv"));
    if (!testing::writeColourVideo(video, "red", 64, 48, 2.0)) {
        GTEST_SKIP() << "this libmpv cannot encode a test video";
    }
    const std::optional<VideoPreview> preview = testing::await(videoPreview(video));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->frame.size(), QSize(64, 48));
    const QColor middle = preview->frame.pixelColor(32, 24);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
    ASSERT_TRUE(preview->durationMs);
    EXPECT_NEAR(*preview->durationMs, 2000, 200);

    // The same video held in memory.
    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<VideoPreview> fromBytes =
        testing::await(videoPreviewOfBytes(file.readAll()));
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(fromBytes->frame.size(), QSize(64, 48));
}

TEST(MpvVideoPreviewTest, NoFrameFromWhatIsNoVideo) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.mp4"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some words, not a video");
    file.close();
    EXPECT_FALSE(testing::await(videoPreview(text)));
    EXPECT_FALSE(testing::await(videoPreview(dir.filePath(QStringLiteral("missing.mp4")))));
    EXPECT_FALSE(testing::await(videoPreviewOfBytes(QByteArray())));
}

TEST(MpvVideoPreviewTest, TheThumbnailIsAJpegOfAtMost800) {
    struct Case {
        QSize frame;
        QSize thumbnail;
    };
    for (const Case &c : {Case{{1920, 1080}, {800, 450}}, Case{{1080, 1920}, {450, 800}},
                          Case{{64, 48}, {64, 48}}}) {
        SCOPED_TRACE(c.frame.width());
        const std::optional<MatrixFile> thumbnail =
            videoThumbnailFile(testing::gradientImage(c.frame.width(), c.frame.height()));
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->mimeType, QStringLiteral("image/jpeg"));
        EXPECT_EQ(thumbnail->kind, MatrixFile::Kind::image);
        EXPECT_EQ(QSize(thumbnail->width.value_or(0), thumbnail->height.value_or(0)), c.thumbnail);
        EXPECT_EQ(testing::decodedSize(thumbnail->bytes), c.thumbnail);
        EXPECT_TRUE(thumbnail->blurhash && !thumbnail->blurhash->isEmpty());
    }
    EXPECT_FALSE(videoThumbnailFile(QImage()));
}

} // namespace
} // namespace zv
