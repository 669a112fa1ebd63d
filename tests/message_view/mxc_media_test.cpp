#include "media/download_media.h"
#include "message_view/mxc_media.h"
#include "message_view/url_preview_cache.h"
#include "support/client_test_fixture.h"

#include <QBuffer>
#include <QImage>

#include <memory>

namespace zv {
namespace {

using testing::await;

QByteArray pngOf(QColor colour) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class MxcMediaTest : public testing::ClientTestFixture {};

TEST_F(MxcMediaTest, PicturesComeFromThePathsTheServersVersionsName) {
    struct Case {
        const char *name;
        QStringList versions;
        QString pathPrefix;
    };
    const Case cases[] = {
        {"lists v1.11", {"v1.10", "v1.11"}, "/_matrix/client/v1/media/"},
        {"lists only later versions", {"v1.12"}, "/_matrix/client/v1/media/"},
        {"before authenticated media", {"r0.6.1", "v1.1", "v1.5", "v1.10"}, "/_matrix/media/v3/"},
    };
    homeserver.addUser(QStringLiteral("@alice:localhost"), QStringLiteral("pw"));
    const testing::FakeSession session =
        homeserver.createSession(QStringLiteral("@alice:localhost"), QStringLiteral("DEV"));
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        homeserver.setServedVersions(c.versions);
        homeserver.server().clearRequests();
        // A client of its own per server: the versions answer is kept for days.
        const QString name = QStringLiteral("media%1").arg(++round);
        Client reader(name, await(openClientDatabase(name, environment)), clientOptions());
        reader.homeserver = homeserver.baseUrl();
        reader.bearerToken = session.accessToken;
        const QByteArray picture = pngOf(QColor(10 * round, 20, 30));
        const std::optional<MxcUri> uri = MxcUri::parse(homeserver.addMedia(picture));
        ASSERT_TRUE(uri.has_value());

        EXPECT_EQ(await(downloadMedia(&reader, *uri)), picture);
        EXPECT_EQ(
            await(downloadMedia(&reader, *uri,
                                ThumbnailRequest{64, 64, ThumbnailMethod::scale, std::nullopt})),
            picture);
        const QString page = QStringLiteral("https://example.org/%1").arg(round);
        homeserver.setUrlPreview(page, {{QStringLiteral("og:title"), QStringLiteral("A page")}});
        EXPECT_EQ(
            await(requestUrlPreview(&reader, page)).openGraph.value(QStringLiteral("og:title")),
            QStringLiteral("A page"));

        const auto fetched = homeserver.server().requests(QStringLiteral("/_matrix/"));
        QStringList mediaPaths;
        for (const testing::RecordedRequest &request : fetched) {
            if (request.path.contains(QStringLiteral("/media/"))) {
                mediaPaths.append(request.path);
                // The older paths need no token, but a server may limit them to its users.
                EXPECT_EQ(request.accessToken(), session.accessToken);
            }
        }
        EXPECT_EQ(mediaPaths, (QStringList{c.pathPrefix + "download/localhost/" + uri->mediaId,
                                           c.pathPrefix + "thumbnail/localhost/" + uri->mediaId,
                                           c.pathPrefix + "preview_url"}));
        await(reader.dispose());
    }
}

TEST(AvatarPictureSourceTest, OnlyMediaAddressesGiveAPicture) {
    struct Case {
        const char *name;
        QString uri;
        int pixels;
        QString source;
    };
    const Case cases[] = {
        {"media address", "mxc://localhost/abc", 96,
         "image://mxc/localhost/abc?width=96&height=96&thumbnail=1&shape=circle"},
        {"server with a port", "mxc://example.org:8448/x_1", 48,
         "image://mxc/example.org:8448/x_1?width=48&height=48&thumbnail=1&shape=circle"},
        {"none", "", 48, ""},
        {"web address", "https://example.org/a.png", 48, ""},
        {"path in the media id", "mxc://localhost/../admin", 48, ""},
        {"no size", "mxc://localhost/abc", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(avatarPictureSource(c.uri, c.pixels), c.source);
    }
    // The other cut is another image, cached apart from the round one.
    EXPECT_EQ(avatarPictureSource("mxc://localhost/abc", 96, AvatarShape::RoundedSquare),
              "image://mxc/localhost/abc?width=96&height=96&thumbnail=1&shape=rounded");
    EXPECT_EQ(avatarShapeNamed("roundedSquare"), AvatarShape::RoundedSquare);
    EXPECT_EQ(avatarShapeNamed("circle"), AvatarShape::Circle);
    EXPECT_EQ(avatarShapeNamed("star"), AvatarShape::Circle);
    EXPECT_EQ(avatarCornerRadius(AvatarShape::Circle, 48), 24);
    EXPECT_EQ(avatarCornerRadius(AvatarShape::RoundedSquare, 48), 12);
}

TEST(RoundPictureTest, TheRoundedSquareKeepsWhatTheCircleCutsOff) {
    QImage picture(100, 100, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    const QImage rounded = roundedSquarePicture(picture, 50);
    const QImage round = roundPicture(picture, 50);
    ASSERT_EQ(rounded.size(), QSize(50, 50));
    // The very corner is cut by both; just inside it only the circle cuts.
    EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(round.pixel(5, 5)), 0);
    EXPECT_EQ(rounded.pixelColor(5, 5).toRgb(), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(rounded.pixel(5, 5)), 255);
    // The sides are straight: the whole middle of the top row is kept.
    EXPECT_EQ(qAlpha(rounded.pixel(13, 0)), 255);
    EXPECT_EQ(qAlpha(rounded.pixel(36, 0)), 255);
    EXPECT_TRUE(roundedSquarePicture(QImage(), 50).isNull());
}

TEST(RoundPictureTest, CoversTheSquareAndCutsTheCircle) {
    // A wide picture: red left half, blue right half; the middle is what covers the square.
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            wide.setPixelColor(x, y, Qt::red);
        }
    }
    const QImage round = roundPicture(wide, 50);
    ASSERT_EQ(round.size(), QSize(50, 50));
    EXPECT_EQ(qAlpha(round.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(round.pixel(49, 49)), 0);
    EXPECT_EQ(round.pixelColor(10, 25).toRgb(), QColor(Qt::red));
    EXPECT_EQ(round.pixelColor(40, 25).toRgb(), QColor(Qt::blue));
    // The edge is smoothed: partly covered pixels are partly transparent.
    bool softEdge = false;
    for (int x = 0; x < 25 && !softEdge; ++x) {
        const int alpha = qAlpha(round.pixel(x, 10));
        softEdge = alpha > 0 && alpha < 255;
    }
    EXPECT_TRUE(softEdge);
    EXPECT_TRUE(roundPicture(QImage(), 50).isNull());
}

TEST_F(MxcMediaTest, TheProviderGivesAnAvatarsThumbnailInItsShape) {
    homeserver.addUser(QStringLiteral("@alice:localhost"), QStringLiteral("pw"));
    const testing::FakeSession session =
        homeserver.createSession(QStringLiteral("@alice:localhost"), QStringLiteral("DEV"));
    Client reader(QStringLiteral("avatar"),
                  await(openClientDatabase(QStringLiteral("avatar"), environment)),
                  clientOptions());
    reader.homeserver = homeserver.baseUrl();
    reader.bearerToken = session.accessToken;
    const QString uri = homeserver.addMedia(pngOf(QColor(0, 128, 0)));
    MxcImageProvider provider([&reader] { return &reader; });
    struct Case {
        const char *name;
        AvatarShape shape;
        // Near the corner: cut off by the circle, kept by the rounded square.
        int nearCornerAlpha;
    };
    const Case cases[] = {
        {"circle", AvatarShape::Circle, 0},
        {"rounded square", AvatarShape::RoundedSquare, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = avatarPictureSource(uri, 32, c.shape);
        const QString prefix = QStringLiteral("image://mxc/");
        ASSERT_TRUE(source.startsWith(prefix));
        std::unique_ptr<QQuickImageResponse> response(
            provider.requestImageResponse(source.mid(prefix.size()), {}));
        bool finished = false;
        QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { finished = true; });
        ASSERT_TRUE(testing::processEventsUntil([&] { return finished; }));
        EXPECT_TRUE(response->errorString().isEmpty()) << response->errorString().toStdString();
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        ASSERT_TRUE(texture);
        const QImage image = texture->image();
        EXPECT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(3, 3)), c.nearCornerAlpha);
        EXPECT_EQ(image.pixelColor(16, 16).toRgb(), QColor(0, 128, 0));
    }
    // The server was asked for a thumbnail of that size.
    bool askedForThumbnail = false;
    for (const testing::RecordedRequest &request : homeserver.server().requests()) {
        askedForThumbnail = askedForThumbnail ||
                            (request.path.contains(u"/thumbnail/") &&
                             request.queryValue(QStringLiteral("width")) == QStringLiteral("32"));
    }
    EXPECT_TRUE(askedForThumbnail);
    await(reader.dispose());
}

} // namespace
} // namespace zv
