#include "app/account_config.h"
#include "message_view/mxc_media.h"
#include "pages/chat/chat_wallpaper.h"
#include "support/signed_in_client_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QQuickImageProvider>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

class ChatWallpaperTest : public testing::SignedInClientFixture {};

TEST_F(ChatWallpaperTest, FollowsTheAccountDataAndShowsOnlyTheHomeserversPictures) {
    ChatWallpaper wallpaper(client.get());
    EXPECT_EQ(wallpaper.source(), "");
    EXPECT_EQ(wallpaper.opacity(), 1.0);

    struct Case {
        const char *name;
        QString type;
        QJsonObject content;
        QString source;
        double opacity;
    };
    const Case cases[] = {
        {"the older type",
         legacyAccountConfigType,
         {{"wallpaper_url", "mxc://localhost/old"}, {"wallpaper_opacity", 0.5}},
         "image://mxc/localhost/old?wallpaper=1",
         0.5},
        {"the current type, blurred",
         accountConfigType,
         {{"wallpaper_url", "mxc://localhost/wall"},
          {"wallpaper_opacity", 0.8},
          {"wallpaper_blur", 6}},
         "image://mxc/localhost/wall?wallpaper=1&blur=6",
         0.8},
        {"a web address: none, the company-only stack fetches nothing from outside",
         accountConfigType,
         {{"wallpaper_url", "https://example.com/wall.png"}},
         "",
         1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        homeserver.setAccountData(QStringLiteral("@alice:localhost"), c.type, c.content);
        ASSERT_TRUE(processEventsUntil([&] {
            return AccountConfig::forClient(*client) == AccountConfig::fromJson(c.content);
        }));
        ASSERT_TRUE(processEventsUntil([&] { return wallpaper.opacity() == c.opacity; }));
        EXPECT_EQ(wallpaper.source(), c.source);
    }
}

QImage pictureFromProvider(MxcImageProvider &provider, const QString &source) {
    const QString prefix = QStringLiteral("image://mxc/");
    EXPECT_TRUE(source.startsWith(prefix)) << source.toStdString();
    std::unique_ptr<QQuickImageResponse> response(
        provider.requestImageResponse(source.mid(prefix.size()), {}));
    bool finished = false;
    QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { finished = true; });
    EXPECT_TRUE(processEventsUntil([&] { return finished; }));
    EXPECT_EQ(response->errorString(), "");
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    return texture ? texture->image() : QImage();
}

TEST_F(ChatWallpaperTest, TheWholePictureComesBlurredWhenAskedFor) {
    // Black with one white column in the middle.
    QImage sharp(41, 9, QImage::Format_ARGB32);
    sharp.fill(Qt::black);
    for (int y = 0; y < sharp.height(); ++y) {
        sharp.setPixelColor(20, y, Qt::white);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    sharp.save(&buffer, "PNG");
    const QString uri = homeserver.addMedia(png);
    MxcImageProvider provider([this] { return client.get(); });

    const QImage plain = pictureFromProvider(provider, wallpaperPictureSource(uri));
    ASSERT_EQ(plain.size(), sharp.size());
    EXPECT_EQ(plain.pixelColor(20, 4).red(), 255);
    EXPECT_EQ(plain.pixelColor(17, 4).red(), 0);

    const QImage blurred = pictureFromProvider(provider, wallpaperPictureSource(uri, 4));
    ASSERT_EQ(blurred.size(), sharp.size());
    // The column spreads to both sides, fading with the distance, and keeps its brightest
    // point in the middle.
    const int centre = blurred.pixelColor(20, 4).red();
    const int near = blurred.pixelColor(17, 4).red();
    const int far = blurred.pixelColor(5, 4).red();
    EXPECT_LT(centre, 255);
    EXPECT_GT(near, 0);
    EXPECT_GT(centre, near);
    EXPECT_GT(near, far);
    EXPECT_EQ(blurred.pixelColor(17, 4).red(), blurred.pixelColor(23, 4).red());
    // The picture downloaded once, kept with the app's pictures, and no thumbnail: a
    // wallpaper is drawn at its own size.
    int thumbnails = 0;
    int downloads = 0;
    for (const testing::RecordedRequest &request : homeserver.server().requests()) {
        thumbnails += request.path.contains(u"/thumbnail/") ? 1 : 0;
        downloads += request.path.contains(u"/download/") ? 1 : 0;
    }
    EXPECT_EQ(thumbnails, 0);
    EXPECT_EQ(downloads, 1);
}

TEST(WallpaperPictureSourceTest, OnlyMediaAddressesHaveASource) {
    struct Case {
        const char *name;
        QString uri;
        double blur;
        QString source;
    };
    const Case cases[] = {
        {"media address", "mxc://localhost/abc", 0, "image://mxc/localhost/abc?wallpaper=1"},
        {"blurred", "mxc://localhost/abc", 2.5, "image://mxc/localhost/abc?wallpaper=1&blur=2.5"},
        {"negative blur is none", "mxc://localhost/abc", -3,
         "image://mxc/localhost/abc?wallpaper=1"},
        {"web address", "https://example.com/a.png", 0, ""},
        {"file on disk", "file:///etc/passwd", 0, ""},
        {"nothing", "", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wallpaperPictureSource(c.uri, c.blur), c.source);
    }
    const QImage empty;
    EXPECT_TRUE(blurredPicture(empty, 5).isNull());
}

} // namespace
} // namespace zv
