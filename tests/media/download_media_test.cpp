/*
 * Runs media downloads against a local test homeserver, from building addresses and cache file
 * names up to the round avatar of a notification. downloadMedia asks the server once and then
 * answers from the download cache, while MediaDownloadCoordinator joins downloads with the same
 * key and remembers missing files. Most checks count the recorded requests, so tests clear the
 * record after adding media where only the downloads may count. Answers can be held at the server
 * to keep a download in flight while the test acts.
 */
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "client/media_cache.h"
#include "media/download_media.h"
#include "media/media_download_coordinator.h"
#include "media/media_uris.h"
#include "media_test_support.h"
#include "support/signed_in_client_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

QByteArray pngOf(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A bad address is reported with EXPECT, since gtest's ASSERT macros cannot be used in a function
// that returns a value. The caller then goes on with an empty MxcUri.
MxcUri mxc(const QString &uri) {
    const std::optional<MxcUri> parsed = MxcUri::parse(uri);
    EXPECT_TRUE(parsed.has_value()) << uri.toStdString();
    return parsed.value_or(MxcUri{});
}

const ThumbnailRequest avatar128{128, 128, ThumbnailMethod::crop, false};

TEST(MediaAddressesTest, FilesAndThumbnailsOnTheAuthenticatedOrTheOlderPaths) {
    struct Case {
        const char *name;
        QString uri;
        std::optional<ThumbnailRequest> thumbnail;
        bool authenticated;
        QString address;
    };
    const QUrl homeserver(QStringLiteral("https://matrix.example.org"));
    // The flag picks the path family: client/v1/media for authenticated requests, media/v3 for
    // older servers; the rest of the address is the same. A request without sizes leaves out
    // width, height and animated, and keeps only the method.
    const Case cases[] = {
        {"file, authenticated", "mxc://S/M", std::nullopt, true,
         "https://matrix.example.org/_matrix/client/v1/media/download/S/M"},
        {"file, older server", "mxc://S/M", std::nullopt, false,
         "https://matrix.example.org/_matrix/media/v3/download/S/M"},
        {"a port stays after the server", "mxc://s.example:8448/M", std::nullopt, true,
         "https://matrix.example.org/_matrix/client/v1/media/download/s.example:8448/M"},
        {"crop thumbnail", "mxc://S/M", avatar128, true,
         "https://matrix.example.org/_matrix/client/v1/media/thumbnail/S/"
         "M?width=128&height=128&method=crop&animated=false"},
        {"thumbnail, older server", "mxc://S/M", avatar128, false,
         "https://matrix.example.org/_matrix/media/v3/thumbnail/S/"
         "M?width=128&height=128&method=crop&animated=false"},
        {"no size: only the method", "mxc://S/M", ThumbnailRequest{}, true,
         "https://matrix.example.org/_matrix/client/v1/media/thumbnail/S/M?method=scale"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MxcUri uri = mxc(c.uri);
        const QUrl address = c.thumbnail
                                 ? mxcToThumbnailUri(homeserver, uri, *c.thumbnail, c.authenticated)
                                 : mxcToDownloadUri(homeserver, uri, c.authenticated);
        EXPECT_EQ(address.toString(), c.address);
    }
    // Without a homeserver there is no address at all, rather than a relative one.
    EXPECT_TRUE(mxcToDownloadUri(QUrl(), mxc("mxc://S/M"), true).isEmpty());
}

TEST(MediaCacheFileNameTest, EveryKeyHasItsOwnNameInsideTheDirectory) {
    // Many of these keys differ only in a character that a simple replacement would merge, such as
    // a.b, a_b and a-b, or a%2Fb and a/b. Others try to leave the directory, are empty, or are
    // longer than the 200 characters a name may have.
    const QStringList keys{
        "mxc://a.b/x",
        "mxc://a_b/x",
        "mxc://a-b/x",
        "mxc://example.org:8448/x",
        "mxc://example.org_8448/x",
        "mxc://example.org/a%2Fb",
        "mxc://example.org/a/b",
        "mxc://../../../etc/passwd",
        "..",
        ".",
        "",
        "mxc://S/M?width=64&height=64&method=crop",
        "mxc://S/M?width=64&height=64&method=crop&round=true",
        QString(300, QLatin1Char('x')),
    };
    QTemporaryDir dir;
    // The temporary directory may itself be reached through a symbolic link, so both sides of the
    // comparison below are made canonical.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    QSet<QString> names;
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        const QString name = mediaCacheFileName(key);
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        EXPECT_FALSE(name.contains(QLatin1Char('\\')));
        EXPECT_FALSE(name.startsWith(QLatin1Char('.')));
        EXPECT_LE(name.size(), 200);
        const QFileInfo file(QDir(dir.path()).filePath(name));
        // canonicalFilePath() is empty for a file that does not exist, and none is written here,
        // so the parent directory is resolved instead.
        EXPECT_EQ(QFileInfo(file.absolutePath()).canonicalFilePath(), root);
        names.insert(name);
    }
    // The set drops equal names, so a smaller count means that two keys would share one cache
    // file.
    EXPECT_EQ(names.size(), keys.size());
    EXPECT_EQ(mediaCacheFileName(keys[0]), mediaCacheFileName(keys[0]));
}

class DownloadMediaTest : public testing::SignedInClientFixture {
protected:
    // Counts requests on both path families, as "/media/" occurs in client/v1/media/ and in
    // media/v3. The count runs from the last clearRequests().
    int mediaRequests() const {
        int count = 0;
        for (const testing::RecordedRequest &request : homeserver.server().requests()) {
            count += request.path.contains(QLatin1String("/media/")) ? 1 : 0;
        }
        return count;
    }
};

TEST_F(DownloadMediaTest, AThumbnailIsAskedForOnceWithTheTokenThenComesFromTheCache) {
    const QByteArray picture = pngOf(QSize(300, 200), Qt::red);
    const MxcUri uri = mxc(homeserver.addMedia(picture));
    homeserver.server().clearRequests();

    // The test server answers a thumbnail request with the stored bytes as they are, so the 300 x
    // 200 picture comes back unscaled and can be compared byte for byte.
    EXPECT_EQ(await(downloadMedia(client.get(), uri, avatar128)), picture);
    const auto asked = homeserver.server().requests(QStringLiteral("/_matrix/client/v1/media/"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].path, "/_matrix/client/v1/media/thumbnail/localhost/" + uri.mediaId);
    EXPECT_EQ(asked[0].rawQuery, "width=128&height=128&method=crop&animated=false");
    EXPECT_EQ(asked[0].accessToken(), session.accessToken);

    EXPECT_EQ(await(downloadMedia(client.get(), uri, avatar128)), picture);
    EXPECT_EQ(mediaRequests(), 1) << "the second one comes from the download cache";
}

TEST_F(DownloadMediaTest, AServerThatRefusesTheAuthenticatedPathsIsAskedOnTheOlderOnes) {
    homeserver.setAuthenticatedMediaPathsServed(false);
    const QByteArray first = pngOf(QSize(4, 4), Qt::red);
    const QByteArray second = pngOf(QSize(4, 4), Qt::blue);
    const MxcUri one = mxc(homeserver.addMedia(first));
    const MxcUri two = mxc(homeserver.addMedia(second));
    homeserver.server().clearRequests();

    EXPECT_EQ(await(downloadMedia(client.get(), one)), first);
    EXPECT_EQ(await(downloadMedia(client.get(), two)), second);
    QStringList paths;
    for (const testing::RecordedRequest &request : homeserver.server().requests()) {
        if (request.path.contains(QLatin1String("/media/"))) {
            paths.append(request.path);
            EXPECT_EQ(request.accessToken(), session.accessToken);
        }
    }
    // The first file costs two requests, the refused one and its repeat on the older path. The
    // second goes straight to the older path, so the refusal has to be remembered by the client
    // and not per file. The token is sent on both.
    EXPECT_EQ(paths, (QStringList{"/_matrix/client/v1/media/download/localhost/" + one.mediaId,
                                  "/_matrix/media/v3/download/localhost/" + one.mediaId,
                                  "/_matrix/media/v3/download/localhost/" + two.mediaId}));
}

TEST_F(DownloadMediaTest, AMissingFileFailsWithTheMatrixErrorAndCoordinatedOnceForAll) {
    const MxcUri missing = mxc(QStringLiteral("mxc://localhost/gone"));
    // Called directly, downloadMedia passes on the server's own error; the coordinator below turns
    // the same failure into MediaNotFound.
    try {
        await(downloadMedia(client.get(), missing, avatar128));
        ADD_FAILURE() << "a missing file gave bytes";
    } catch (const MatrixException &e) {
        EXPECT_EQ(e.errcode(), QStringLiteral("M_NOT_FOUND"));
        EXPECT_EQ(e.statusCode(), 404);
    }
    MediaDownloadCoordinator &coordinator = MediaDownloadCoordinator::of(*client);
    // One client has one coordinator. With a new one per call, neither the missing files nor the
    // running downloads would be shared between views.
    EXPECT_EQ(&coordinator, &MediaDownloadCoordinator::of(*client));
    int notified = 0;
    QObject::connect(&coordinator, &MediaDownloadCoordinator::missingChanged,
                     [&notified] { ++notified; });
    // The address serves as the key under which the coordinator joins downloads and marks the file
    // missing.
    const auto coordinated = [&] {
        return coordinator.run(
            true, [&]() { return downloadMedia(client.get(), missing, avatar128); },
            missing.toString());
    };
    EXPECT_THROW(await(coordinated()), MediaNotFound);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(coordinator.isMissing(missing.toString()));
    // Taken after the first coordinated failure, so the check below sees only what the second run
    // adds, which must be nothing.
    const int asked = mediaRequests();
    EXPECT_THROW(await(coordinated()), MediaNotFound);
    EXPECT_EQ(mediaRequests(), asked) << "a missing file is not asked for again";
}

TEST_F(DownloadMediaTest, TwoCoordinatedDownloadsOfOneFileMakeOneRequest) {
    const QByteArray picture = pngOf(QSize(8, 8), Qt::green);
    const MxcUri uri = mxc(homeserver.addMedia(picture));
    homeserver.server().clearRequests();
    // Holding the answer keeps the first download unfinished while the second one starts;
    // otherwise the two might simply run one after the other.
    homeserver.setMediaAnswersHeld(true);
    MediaDownloadCoordinator &coordinator = MediaDownloadCoordinator::of(*client);
    const auto download = [&] { return fetchMedia(client.get(), uri); };
    const auto first = testing::start(coordinator.run(true, download, uri.toString()));
    const auto second = testing::start(coordinator.run(true, download, uri.toString()));
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldMediaAnswerCount() == 1; }));
    homeserver.setMediaAnswersHeld(false);
    ASSERT_TRUE(processEventsUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(first->value, picture);
    EXPECT_EQ(second->value, picture);
    // The wait above would also end before a second request had arrived, so only this final count
    // proves that the downloads were joined.
    EXPECT_EQ(mediaRequests(), 1);
}

TEST_F(DownloadMediaTest, TheRoundPictureIsKeptApartFromThePlainThumbnail) {
    const QByteArray picture = pngOf(QSize(300, 200), Qt::red);
    const MxcUri uri = mxc(homeserver.addMedia(picture));
    const ThumbnailRequest thumbnail{64, 64, ThumbnailMethod::crop, false};

    // The last argument asks for the round picture. The server sends 300 x 200, so the crop to 64
    // x 64 and the clear corners are made on the client.
    const QImage round = QImage::fromData(await(downloadMedia(client.get(), uri, thumbnail, true)));
    ASSERT_EQ(round.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(round.pixel(0, 0)), 0);
    EXPECT_EQ(await(downloadMedia(client.get(), uri, thumbnail)), picture)
        << "a square view after a round one gets the server's bytes";
    // Asked for again after the plain one, to show that neither variant has replaced the other in
    // the cache.
    EXPECT_EQ(QImage::fromData(await(downloadMedia(client.get(), uri, thumbnail, true))).size(),
              QSize(64, 64));

    // With no size given, the round picture still comes out at 64 x 64.
    const QImage noSize = QImage::fromData(await(downloadMedia(client.get(), uri, {}, true)));
    EXPECT_EQ(noSize.size(), QSize(64, 64));
}

TEST_F(DownloadMediaTest, ANotificationShowsTheRoundPictureAndAsksOnce) {
    const MxcUri uri = mxc(homeserver.addMedia(pngOf(QSize(300, 200), Qt::blue)));
    homeserver.server().clearRequests();
    const std::optional<QByteArray> png = await(notificationAvatar(client.get(), uri.toString()));
    ASSERT_TRUE(png.has_value());
    EXPECT_TRUE(png->startsWith("\x89PNG"));
    const QImage picture = QImage::fromData(*png);
    ASSERT_EQ(picture.size(), QSize(128, 128));
    // The four outermost pixels of a 128 x 128 picture, 0 and 127 each way, lie outside the circle
    // and must be fully transparent, while the centre keeps its colour.
    for (const QPoint corner : {QPoint(0, 0), QPoint(127, 0), QPoint(0, 127), QPoint(127, 127)}) {
        EXPECT_EQ(qAlpha(picture.pixel(corner)), 0);
    }
    EXPECT_EQ(picture.pixelColor(64, 64).toRgb(), QColor(Qt::blue));
    EXPECT_EQ(await(notificationAvatar(client.get(), uri.toString())), png);
    EXPECT_EQ(mediaRequests(), 1);
    // A sender without an avatar address gets no picture, and this is not an error.
    EXPECT_EQ(await(notificationAvatar(client.get(), std::nullopt)), std::nullopt);
}

TEST_F(DownloadMediaTest, ASilentServerGivesTheNotificationNoPicture) {
    const MxcUri uri = mxc(homeserver.addMedia(pngOf(QSize(10, 10), Qt::blue)));
    homeserver.setMediaAnswersHeld(true);
    // The logger is shared by the whole process, so entries left by earlier tests could satisfy
    // the check below.
    Logger::instance().entries.clear();
    const auto picture = testing::start(notificationAvatar(client.get(), uri.toString()));
    // The request has to reach the server before the clock moves, so that the wait being measured
    // has begun.
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldMediaAnswerCount() == 1; }));
    // The limit is 3 seconds exactly: at 2999 ms the call is still waiting, and one more
    // millisecond ends it.
    clock->advance(std::chrono::milliseconds(2999));
    EXPECT_FALSE(picture->done);
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(processEventsUntil([&] { return picture->done; }));
    // Two optionals are nested here. The outer one is set when the call returned without throwing,
    // and the inner one is empty because there is no picture.
    ASSERT_TRUE(picture->value.has_value()) << picture->failureText().toStdString();
    EXPECT_EQ(*picture->value, std::nullopt);
    const bool logged =
        std::any_of(Logger::instance().entries.begin(), Logger::instance().entries.end(),
                    [](const LogEvent &entry) {
                        return entry.level == LogLevel::error &&
                               entry.message == QLatin1String("Unable to get avatar picture");
                    });
    EXPECT_TRUE(logged);
    homeserver.setMediaAnswersHeld(false);
}

} // namespace
} // namespace zv
