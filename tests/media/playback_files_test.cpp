#include "../support/coro.h"
#include "../support/gate.h"
#include "media/playback_files.h"
#include "media_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::processEventsUntil;

Event videoEvent(const QString &eventId, const QString &mxc, std::optional<qint64> size = 100,
                 const QString &fileName = QStringLiteral("clip.mp4")) {
    QJsonObject info{{"mimetype", "video/mp4"}};
    if (size) {
        info.insert("size", *size);
    }
    return Event(QJsonObject{{"msgtype", "m.video"},
                             {"body", fileName},
                             {"filename", fileName},
                             {"url", mxc},
                             {"info", info}},
                 QStringLiteral("m.room.message"), eventId, QStringLiteral("@a:example.org"),
                 QDateTime::currentDateTimeUtc(), nullptr);
}

// Downloads held behind a gate, each reporting half of the file before it ends.
struct Downloads {
    int started = 0;
    testing::Gate gate;
    bool fail = false;

    PlaybackFileStore::Downloader downloader() {
        return [this](Event, std::function<void(qint64)> onProgress) -> QCoro::Task<QByteArray> {
            ++started;
            co_await gate.wait();
            onProgress(50);
            if (fail) {
                throw Exception(QStringLiteral("download failed"));
            }
            co_return QByteArray(100, 'v');
        };
    }
};

TEST(PlaybackFilesTest, ExtensionsAndNames) {
    EXPECT_EQ(videoFileExtension("Clip.MOV", "video/mp4"), "mov");
    EXPECT_EQ(videoFileExtension("clip.bin", "video/quicktime"), "mov");
    EXPECT_EQ(videoFileExtension("clip", "application/x-unknown"), "mp4");
    EXPECT_EQ(videoFileExtension("a.WebM", ""), "webm");
    EXPECT_EQ(videoFileExtension("clip", "VIDEO/X-MATROSKA"), "mkv");

    const QString name = videoPlaybackFileName("mxc://example.org/abc", 3, "mp4");
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{24}-3\\.mp4$").match(name).hasMatch())
        << name.toStdString();
}

TEST(PlaybackFilesTest, VoiceFileNamesStayInsideTheirFolder) {
    struct Case {
        QString mediaId;
        QString fileName;
        QString mimeType;
        QString extension;
    };
    const QList<Case> cases{
        {"abc", "voice.ogg", "audio/ogg", "ogg"},
        {"..\\..\\x", "..\\..\\x.bat", "audio/ogg", "ogg"},
        {"C:\\evil", "C:\\evil.ogg", "", "ogg"},
        {"../../etc/passwd", "../../passwd", "application/octet-stream", "audio"},
        {"m4a", "Voice message.M4A", "", "m4a"},
    };
    const QTemporaryDir folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        const QString name = voicePlaybackFileName(c.mediaId, c.fileName, c.mimeType);
        EXPECT_TRUE(
            QRegularExpression("^voice_message_[0-9a-f]{24}\\.[a-z0-9]+$").match(name).hasMatch())
            << name.toStdString();
        EXPECT_TRUE(name.endsWith("." + c.extension));
        const QString path = QDir(folder.path()).filePath(name);
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder.path()).absolutePath());
    }
}

TEST(PlaybackFilesTest, ThePlaybackFolderUsesThePlatformsSeparator) {
    const QTemporaryDir temp;
    EXPECT_EQ(videoPlaybackFolder(temp.path()), temp.path() + QStringLiteral("/video_playback"));
    // A sibling folder named with a backslash is neither made nor emptied.
    const QString sibling = temp.path() + QStringLiteral("\\video_playback");
    Downloads downloads;
    downloads.gate.open();
    PlaybackFileStore store(temp.path(), downloads.downloader());
    auto handle = testing::await(store.acquire(videoEvent("$a", "mxc://example.org/a")));
    EXPECT_TRUE(handle->path().startsWith(temp.path() + QStringLiteral("/video_playback/")));
    EXPECT_FALSE(QFileInfo::exists(sibling));
    handle->release();
}

TEST(PlaybackFilesTest, TwoHoldersShareOneDownloadAndOneFile) {
    const QTemporaryDir temp;
    Downloads downloads;
    PlaybackFileStore store(temp.path(), downloads.downloader());
    QList<double> firstProgress;
    QList<double> secondProgress;
    auto first = testing::start(store.acquire(videoEvent("$a", "mxc://example.org/a"),
                                              [&](double p) { firstProgress.append(p); }));
    auto second = testing::start(store.acquire(videoEvent("$b", "mxc://example.org/a"),
                                               [&](double p) { secondProgress.append(p); }));
    ASSERT_TRUE(processEventsUntil([&] { return downloads.started == 1; }));
    downloads.gate.open();
    ASSERT_TRUE(processEventsUntil([&] { return first->done && second->done; }));
    ASSERT_TRUE(first->value) << first->failureText().toStdString();
    ASSERT_TRUE(second->value);
    EXPECT_EQ(downloads.started, 1);
    EXPECT_EQ(firstProgress, QList<double>{0.5});
    EXPECT_EQ(secondProgress, QList<double>{0.5});
    const QString path = (*first->value)->path();
    EXPECT_EQ((*second->value)->path(), path);
    EXPECT_EQ(QFile(path).size(), 100);
    EXPECT_EQ(QDir(store.folder()).entryList(QDir::Files).size(), 1);

    (*first->value)->release();
    (*first->value)->release();
    EXPECT_TRUE(QFile::exists(path));
    (*second->value)->release();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(store.entryCount(), 0);

    // A later player of the same video gets a new numbered file.
    auto again = testing::await(store.acquire(videoEvent("$a", "mxc://example.org/a")));
    EXPECT_NE(again->path(), path);
    EXPECT_EQ(downloads.started, 2);
}

TEST(PlaybackFilesTest, AFailedDownloadReachesEveryWaiterAndKeepsNothing) {
    const QTemporaryDir temp;
    Downloads downloads;
    downloads.fail = true;
    PlaybackFileStore store(temp.path(), downloads.downloader());
    auto first = testing::start(store.acquire(videoEvent("$a", "mxc://example.org/a")));
    auto second = testing::start(store.acquire(videoEvent("$a", "mxc://example.org/a")));
    ASSERT_TRUE(processEventsUntil([&] { return downloads.started == 1; }));
    downloads.gate.open();
    ASSERT_TRUE(processEventsUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(first->failureText(), QStringLiteral("download failed"));
    EXPECT_EQ(second->failureText(), QStringLiteral("download failed"));
    EXPECT_EQ(store.entryCount(), 0);
}

TEST(PlaybackFilesTest, TheFirstPlaybackOfARunClearsTheLastRunsFiles) {
    const QTemporaryDir temp;
    QDir(temp.path()).mkpath(QStringLiteral("video_playback/old"));
    QFile left(temp.path() + QStringLiteral("/video_playback/left.mp4"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    Downloads downloads;
    downloads.gate.open();
    PlaybackFileStore store(temp.path(), downloads.downloader());
    auto handle = testing::await(store.acquire(videoEvent("$a", "mxc://example.org/a")));
    EXPECT_EQ(QDir(store.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(handle->path()).fileName()});
}

// Something takes the playback folder away while the app runs (a temporary-files clean-up):
// the next video still gets its file.
TEST(PlaybackFilesTest, AFolderTakenAwayIsMadeAgain) {
    const QTemporaryDir temp;
    Downloads downloads;
    downloads.gate.open();
    PlaybackFileStore store(temp.path(), downloads.downloader());
    testing::await(store.acquire(videoEvent("$a", "mxc://example.org/a")))->release();
    ASSERT_TRUE(QDir(store.folder()).removeRecursively());
    auto handle = testing::await(store.acquire(videoEvent("$b", "mxc://example.org/b")));
    EXPECT_EQ(QFile(handle->path()).size(), 100);
}

} // namespace
} // namespace zv
