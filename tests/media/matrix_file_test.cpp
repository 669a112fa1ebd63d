#include "api/exception.h"
#include "media/image_computations.h"
#include "message_view/blurhash.h"
#include "room/matrix_file.h"
#include "support/test_json.h"
#include "test_images.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::decodedSize;
using testing::encodedImage;
using testing::gradientImage;

const QByteArray pdfBytes = QByteArrayLiteral("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n");

TEST(MatrixFile, NameTypeAndKindFollowTheGivenNameAndBytes) {
    struct Case {
        const char *name;
        QByteArray bytes;
        QString fileName;
        QString mimeType;
        QString expectedName;
        QString expectedMimeType;
        QString expectedMsgType;
    };
    const QByteArray png = encodedImage(gradientImage(4, 4));
    const Case cases[] = {
        {"only the last segment after /",
         png,
         QStringLiteral("a/b/c.png"),
         {},
         QStringLiteral("c.png"),
         QStringLiteral("image/png"),
         QStringLiteral("m.image")},
        {"a backslash stays part of the name",
         "text",
         QStringLiteral("a\\b.txt"),
         {},
         QStringLiteral("a\\b.txt"),
         QStringLiteral("text/plain"),
         QStringLiteral("m.file")},
        {"PDF bytes beat a text extension",
         pdfBytes,
         QStringLiteral("report.txt"),
         {},
         QStringLiteral("report.txt"),
         QStringLiteral("application/pdf"),
         QStringLiteral("m.file")},
        {"an empty type is looked up", "x", QStringLiteral("song.mp3"), QString(""),
         QStringLiteral("song.mp3"), QStringLiteral("audio/mpeg"), QStringLiteral("m.audio")},
        {"a given type wins", "x", QStringLiteral("clip"), QStringLiteral("video/mp4"),
         QStringLiteral("clip"), QStringLiteral("video/mp4"), QStringLiteral("m.video")},
        {"nothing known is octet-stream",
         "\x01\x02",
         QStringLiteral("blob"),
         {},
         QStringLiteral("blob"),
         QStringLiteral("application/octet-stream"),
         QStringLiteral("m.file")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MatrixFile file = MatrixFile::create(c.bytes, c.fileName, c.mimeType);
        EXPECT_EQ(file.name, c.expectedName);
        EXPECT_EQ(file.mimeType, c.expectedMimeType);
        EXPECT_EQ(file.msgType(), c.expectedMsgType);
        EXPECT_EQ(file.size(), c.bytes.size());
    }
}

TEST(MatrixFile, InfoHoldsOnlyWhatIsKnown) {
    MatrixFile image = MatrixFile::create(encodedImage(gradientImage(4, 4)), "p.png");
    EXPECT_EQ(image.infoJson(), (QJsonObject{{"mimetype", "image/png"}, {"size", image.size()}}));
    image.setDimensionsIfMissing(4, 3);
    image.setDimensionsIfMissing(9, 9);
    image.blurhash = QStringLiteral("LEHV6nWB2yk8pyo0adR*.7kCMdnj");
    EXPECT_EQ(image.infoJson(), (QJsonObject{{"mimetype", "image/png"},
                                             {"size", image.size()},
                                             {"w", 4},
                                             {"h", 3},
                                             {"xyz.pelvark.blurhash", *image.blurhash}}));
    MatrixFile audio = MatrixFile::create("x", "a.ogg", "audio/ogg");
    audio.duration = 1500;
    audio.width = 10;
    EXPECT_EQ(audio.infoJson(),
              (QJsonObject{{"mimetype", "audio/ogg"}, {"size", 1}, {"duration", 1500}}));
}

TEST(ShrinkImage, BringsTheLongerSideDownAndNeverEnlarges) {
    struct Case {
        const char *name;
        QSize source;
        QString fileName;
        QSize expected;
    };
    const Case cases[] = {
        {"landscape", {4000, 3000}, QStringLiteral("a.png"), {1600, 1200}},
        {"portrait", {3000, 4000}, QStringLiteral("a.jpg"), {1200, 1600}},
        {"square", {2000, 2000}, QStringLiteral("a.jpeg"), {1600, 1600}},
        {"small stays as it is", {300, 200}, QStringLiteral("a.png"), {300, 200}},
        {"exactly at the limit", {1600, 900}, QStringLiteral("a.png"), {1600, 900}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray source = encodedImage(gradientImage(c.source.width(), c.source.height()));
        const QByteArray shrunk = shrinkImageInPlace({source, 1600, c.fileName});
        EXPECT_EQ(decodedSize(shrunk), c.expected);
        if (c.expected == c.source) {
            EXPECT_EQ(shrunk, source);
        }
    }
    EXPECT_EQ(shrinkImageInPlace(
                  {encodedImage(gradientImage(2000, 10)), 1600, QStringLiteral("a.unknown")}),
              QByteArray());
    EXPECT_THROW(shrinkImageInPlace({"not an image", 1600, QStringLiteral("a.png")}), Exception);
}

TEST(CalcImageMetadata, GivesSizeAndABlurhashThatLooksLikeThePicture) {
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(qRgb(200, 30, 30));
    const std::optional<ImageMetadata> metadata = calcImageMetadataInPlace(encodedImage(red));
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->width, 40);
    EXPECT_EQ(metadata->height, 30);
    // 4 x 3 components: size flag, maximum, the mean colour and 11 AC pairs.
    EXPECT_EQ(metadata->blurhash.size(), 4 + 2 * 4 * 3);
    const QImage decoded = decodeBlurhash(metadata->blurhash, 8, 6);
    ASSERT_FALSE(decoded.isNull());
    const QRgb centre = decoded.pixel(4, 3);
    EXPECT_NEAR(qRed(centre), 200, 3);
    EXPECT_NEAR(qGreen(centre), 30, 3);
    EXPECT_NEAR(qBlue(centre), 30, 3);
    EXPECT_FALSE(calcImageMetadataInPlace("not an image"));
}

TEST(EncodeBlurhash, KeepsTheLayoutOfThePicture) {
    // Dark on the left, light on the right: the decoded blur keeps that.
    QImage image(64, 32, QImage::Format_RGB32);
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 32; ++y) {
            image.setPixel(x, y, x < 32 ? qRgb(10, 10, 10) : qRgb(240, 240, 240));
        }
    }
    const QString hash = encodeBlurhash(image, 4, 3);
    const QImage decoded = decodeBlurhash(hash, 32, 16);
    ASSERT_FALSE(decoded.isNull());
    const int left = qGray(decoded.pixel(2, 8));
    const int right = qGray(decoded.pixel(29, 8));
    EXPECT_LT(left, 110);
    EXPECT_GT(right, 170);
    EXPECT_NEAR(qGray(decoded.pixel(2, 2)), qGray(decoded.pixel(2, 13)), 8) << "top to bottom";
    EXPECT_EQ(encodeBlurhash(QImage(), 4, 3), QString());
    EXPECT_EQ(encodeBlurhash(image, 0, 3), QString());
}

TEST(ImageBytesToPng, TurnsAnyImageIntoPngAndRefusesTheRest) {
    const std::optional<QByteArray> png = imageBytesToPng(encodedImage(gradientImage(5, 7), "BMP"));
    ASSERT_TRUE(png);
    EXPECT_TRUE(png->startsWith("\x89PNG"));
    EXPECT_EQ(decodedSize(*png), QSize(5, 7));
    EXPECT_FALSE(imageBytesToPng("plain text"));
}

} // namespace
} // namespace zv
