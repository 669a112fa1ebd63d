#include "encryption/attachment_cipher.h"
#include "media/image_bytes_cache.h"
#include "message_view/mxc_media.h"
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
    QImage pictureOf(const QString &source) {
        EventImageProvider provider([this] { return client.get(); });
        const QString id = source.mid(QStringLiteral("image://event/").size());
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, {}));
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

} // namespace
} // namespace zv
