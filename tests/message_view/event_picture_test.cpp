#include "encryption/attachment_cipher.h"
#include "media/image_bytes_cache.h"
#include "message_view/mxc_media.h"
#include "room/send_event_options.h"
#include "support/event_json.h"
#include "support/signed_in_client_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>

#include <memory>

namespace zv {
namespace {

using testing::processEventsUntil;

QByteArray pngOf(QColor colour) {
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class EventPictureTest : public testing::SignedInClientFixture {
protected:
    // The picture the provider gives for the source, once it has finished.
    QImage pictureOf(const QString &source, QSize requested = {}) {
        EventImageProvider provider([this] { return client.get(); });
        const QString id = source.mid(QStringLiteral("image://event/").size());
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, requested));
        bool finished = false;
        QObject::connect(response.get(), &QQuickImageResponse::finished,
                         [&finished] { finished = true; });
        EXPECT_TRUE(processEventsUntil([&] { return finished; }));
        EXPECT_EQ(response->errorString(), QString());
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        return texture ? texture->image() : QImage();
    }
};

TEST_F(EventPictureTest, AnEncryptedPictureIsDecryptedOnceAndThenComesFromMemory) {
    const QString roomId = QStringLiteral("!pictures:localhost");
    const QByteArray png = pngOf(Qt::darkGreen);
    const EncryptedAttachment encrypted = encryptAttachment(png);
    const QString uri = homeserver.addMedia(encrypted.ciphertext, "application/octet-stream");
    const QJsonObject content{
        {QStringLiteral("msgtype"), QStringLiteral("m.image")},
        {QStringLiteral("body"), QStringLiteral("photo.png")},
        {QStringLiteral("file"), encrypted.key.toFileJson(uri)},
        {QStringLiteral("info"),
         QJsonObject{{QStringLiteral("mimetype"), QStringLiteral("image/png")},
                     {QStringLiteral("size"), encrypted.ciphertext.size()},
                     {QStringLiteral("w"), 40},
                     {QStringLiteral("h"), 30}}}};
    applyTimeline(roomId, QJsonArray{testing::roomEventJson(
                              QStringLiteral("m.room.message"), QStringLiteral("$photo"),
                              QStringLiteral("@bob:localhost"), 1000, content)});
    const QString source = eventPictureSource(roomId, QStringLiteral("$photo"), true);
    EXPECT_EQ(source, QStringLiteral("image://event/%21pictures%3Alocalhost/%24photo?thumbnail=1"));

    const QImage picture = pictureOf(source);
    ASSERT_EQ(picture.size(), QSize(40, 30));
    EXPECT_EQ(picture.pixelColor(20, 15).toRgb(), QColor(Qt::darkGreen));
    const auto downloads = [&] {
        return homeserver.server()
            .requests(QStringLiteral("/_matrix/client/v1/media/download/"))
            .size();
    };
    EXPECT_EQ(downloads(), 1);
    EXPECT_EQ(pictureOf(source).size(), QSize(40, 30));
    EXPECT_EQ(downloads(), 1);
    EXPECT_TRUE(ImageBytesCache::instance().get(roomId, QStringLiteral("$photo#thumbnail")));
    ImageBytesCache::instance().evictGroup(roomId);
}

// A picture asked for with rounded corners comes as the square of the size the view asks for
// (else of its shorter side), its corners cut by the share of that side.
TEST_F(EventPictureTest, APictureWithRoundedCornersIsCutToTheSquareOfTheView) {
    const QString roomId = QStringLiteral("!corners:localhost");
    const QByteArray png = pngOf(Qt::darkRed);
    const QString uri = homeserver.addMedia(png, "image/png");
    const QJsonObject content{
        {QStringLiteral("msgtype"), QStringLiteral("m.image")},
        {QStringLiteral("body"), QStringLiteral("photo.png")},
        {QStringLiteral("url"), uri},
        {QStringLiteral("info"),
         QJsonObject{{QStringLiteral("mimetype"), QStringLiteral("image/png")},
                     {QStringLiteral("size"), png.size()},
                     {QStringLiteral("w"), 40},
                     {QStringLiteral("h"), 30}}}};
    applyTimeline(roomId, QJsonArray{testing::roomEventJson(
                              QStringLiteral("m.room.message"), QStringLiteral("$corner"),
                              QStringLiteral("@bob:localhost"), 1000, content)});
    const QString source = eventPictureSource(roomId, QStringLiteral("$corner"), false, 6.0 / 36);
    EXPECT_EQ(source, QStringLiteral("image://event/%21corners%3Alocalhost/%24corner?thumbnail=0"
                                     "&corner=0.1667"));
    struct Case {
        const char *name;
        QSize requested;
        int side;
    };
    const Case cases[] = {{"the view's square", QSize(72, 72), 72},
                          {"without a size, the shorter side", QSize(), 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = pictureOf(source, c.requested);
        ASSERT_EQ(picture.size(), QSize(c.side, c.side));
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "the corner is cut";
        EXPECT_EQ(qAlpha(picture.pixel(c.side - 1, c.side - 1)), 0);
        EXPECT_EQ(picture.pixelColor(c.side / 2, c.side / 2).toRgb(), QColor(Qt::darkRed));
        EXPECT_EQ(qAlpha(picture.pixel(c.side / 2, 0)), 255) << "the sides are straight";
    }
    EXPECT_EQ(pictureOf(eventPictureSource(roomId, QStringLiteral("$corner"), false)).size(),
              QSize(40, 30))
        << "uncut without a corner";
    ImageBytesCache::instance().evictGroup(roomId);
}

// The viewer's picture is decoded into the size its view asks for, keeping its shape and never
// enlarged; without a size it comes whole.
TEST_F(EventPictureTest, AViewersPictureIsDecodedWithinTheSizeAskedFor) {
    const QString roomId = QStringLiteral("!viewer:localhost");
    QImage big(400, 300, QImage::Format_ARGB32);
    big.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    const QString uri = homeserver.addMedia(png, "image/png");
    const QJsonObject content{
        {QStringLiteral("msgtype"), QStringLiteral("m.image")},
        {QStringLiteral("body"), QStringLiteral("photo.png")},
        {QStringLiteral("url"), uri},
        {QStringLiteral("info"),
         QJsonObject{{QStringLiteral("mimetype"), QStringLiteral("image/png")},
                     {QStringLiteral("size"), png.size()},
                     {QStringLiteral("w"), 400},
                     {QStringLiteral("h"), 300}}}};
    applyTimeline(roomId, QJsonArray{testing::roomEventJson(
                              QStringLiteral("m.room.message"), QStringLiteral("$big"),
                              QStringLiteral("@bob:localhost"), 1000, content)});
    const QString source = eventPictureSource(roomId, QStringLiteral("$big"), false, 0, true);
    EXPECT_EQ(source,
              QStringLiteral("image://event/%21viewer%3Alocalhost/%24big?thumbnail=0&within=1"));
    struct Case {
        const char *name;
        QSize requested;
        QSize decoded;
    };
    const Case cases[] = {{"brought down into the square", QSize(100, 100), QSize(100, 75)},
                          {"never enlarged", QSize(1000, 1000), QSize(400, 300)},
                          {"without a size, whole", QSize(), QSize(400, 300)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = pictureOf(source, c.requested);
        EXPECT_EQ(picture.size(), c.decoded);
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2).toRgb(),
                  QColor(Qt::darkCyan));
    }
    EXPECT_EQ(pictureOf(eventPictureSource(roomId, QStringLiteral("$big"), false), QSize(100, 100))
                  .size(),
              QSize(400, 300))
        << "other views get the picture whole, as before";
    ImageBytesCache::instance().evictGroup(roomId);
}

// The local copy of a file being sent: read from the send's cache, decoded into the size asked
// for; one that is not kept is an error, and nothing is downloaded for either.
TEST_F(EventPictureTest, APictureBeingSentComesFromItsKeptCopyOnly) {
    QImage big(400, 300, QImage::Format_ARGB32);
    big.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    testing::await(client->storeCachedFile(pendingFileCacheUri(QStringLiteral("t1")), png));
    testing::await(
        client->storeCachedFile(pendingFileCacheUri(QStringLiteral("t1"), true), pngOf(Qt::red)));

    const auto load = [&](const QString &source, QSize size) {
        PendingImageProvider provider([this] { return client.get(); });
        const QString id = source.mid(QStringLiteral("image://pending/").size());
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, size));
        bool finished = false;
        QObject::connect(response.get(), &QQuickImageResponse::finished,
                         [&finished] { finished = true; });
        EXPECT_TRUE(processEventsUntil([&] { return finished; }));
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        return std::make_pair(texture ? texture->image() : QImage(), response->errorString());
    };
    EXPECT_EQ(pendingPictureSource(QStringLiteral("t 1"), false),
              QStringLiteral("image://pending/t%201?thumbnail=0"));
    EXPECT_EQ(pendingPictureSource(QString(), false), QString());

    struct Case {
        const char *name;
        QString txid;
        bool thumbnail;
        QSize requested;
        QSize expected;
        QColor colour;
    };
    const Case cases[] = {
        {"scaled into the tile", QStringLiteral("t1"), false, QSize(200, 0), QSize(200, 150),
         Qt::darkBlue},
        {"never enlarged", QStringLiteral("t1"), false, QSize(800, 600), QSize(400, 300),
         Qt::darkBlue},
        {"a video's thumbnail", QStringLiteral("t1"), true, QSize(), QSize(40, 30), Qt::red},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [image, error] = load(pendingPictureSource(c.txid, c.thumbnail), c.requested);
        EXPECT_EQ(error, QString());
        EXPECT_EQ(image.size(), c.expected);
        if (!image.isNull()) {
            EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).toRgb(), c.colour);
        }
    }
    const auto [missing, error] = load(pendingPictureSource(QStringLiteral("t2"), false), {});
    EXPECT_TRUE(missing.isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(homeserver.server()
                    .requests(QStringLiteral("/_matrix/client/v1/media/download/"))
                    .isEmpty());
}

} // namespace
} // namespace zv
