#include "message_view/mxc_media.h"
#include "message_view/url_preview_cache.h"
#include "support/client_test_fixture.h"

#include <QBuffer>
#include <QImage>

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

        EXPECT_EQ(await(downloadMxcMedia(&reader, *uri)), picture);
        EXPECT_EQ(await(downloadMxcMedia(&reader, *uri, QSize(64, 64))), picture);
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

} // namespace
} // namespace zv
