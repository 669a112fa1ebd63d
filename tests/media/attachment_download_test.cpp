/*
 * Checks how attachments of room messages are downloaded, decrypted, cached, saved to disk and
 * shared between callers. Tests put media on the fake homeserver, build a message event that
 * points to it, run the download and compare the bytes, the failure text or the number of requests
 * the server saw. The first fixture covers encrypted files and the cache on disk; the second adds
 * a bridged room with unencrypted images, for concurrent requests and thumbnails that are missing.
 */
#include "client/media_cache.h"
#include "encryption/attachment_cipher.h"
#include "media/attachment_download.h"
#include "media/media_download_coordinator.h"
#include "media/media_uris.h"
#include "media_test_support.h"
#include "room/room.h"
#include "support/event_json.h"
#include "support/signed_in_client_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

class AttachmentDownloadTest : public testing::SignedInClientFixture {
protected:
    const QString roomId = QStringLiteral("!files:localhost");
    const QString bob = QStringLiteral("@bob:localhost");

    // Applying a message makes the room known to the client, which fileEvent needs when it looks
    // the room up.
    void SetUp() override {
        SignedInClientFixture::SetUp();
        applyTimeline(roomId, QJsonArray{testing::messageJson(QStringLiteral("$hello"), bob, 1000,
                                                              QStringLiteral("hello"))});
    }

    // A file message of the room as sync gave it.
    Event fileEvent(const QJsonObject &content, const QString &inRoom = {}) {
        // An empty inRoom means the fixture's own room. The event is built with a raw pointer
        // while this shared pointer ends with the call, so the event relies on the client keeping
        // the room.
        const std::shared_ptr<Room> room = client->getRoomById(inRoom.isEmpty() ? roomId : inRoom);
        EXPECT_TRUE(room);
        return Event::fromJson(testing::roomEventJson(QStringLiteral("m.room.message"),
                                                      QStringLiteral("$file%1").arg(++counter), bob,
                                                      2000, content),
                               room.get());
    }

    // The size is the caller's choice: tests pass the length of the ciphertext, which is what the
    // server delivers, or nothing, which leaves the field out of info.
    QJsonObject encryptedContent(const EncryptedAttachment &encrypted, const QString &uri,
                                 std::optional<qint64> size) {
        QJsonObject info{{QStringLiteral("mimetype"), QStringLiteral("application/pdf")}};
        if (size) {
            info.insert(QStringLiteral("size"), *size);
        }
        return {{QStringLiteral("msgtype"), QStringLiteral("m.file")},
                {QStringLiteral("body"), QStringLiteral("report.pdf")},
                {QStringLiteral("file"), encrypted.key.toFileJson(uri)},
                {QStringLiteral("info"), info}};
    }

    int downloadsOf(const QString &uri) const {
        return int(homeserver.server()
                       .requests(QStringLiteral("/_matrix/client/v1/media/download/localhost/") +
                                 uri.section(QLatin1Char('/'), -1))
                       .size());
    }

    // Turns the outcome into text, so that a download that wrongly succeeds shows up as "no
    // failure" in the comparison.
    QString failureOf(QCoro::Task<MatrixFile> task) {
        try {
            await(std::move(task));
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("no failure");
    }

    // Incremented before use, so the events of a test get the ids $file1, $file2 and so on, and no
    // two of them collide.
    int counter = 0;
};

TEST_F(AttachmentDownloadTest, AnEncryptedFileComesBackAsItWasSent) {
    const QByteArray plain = QByteArrayLiteral("%PDF-1.4 the quarterly report");
    const EncryptedAttachment encrypted = encryptAttachment(plain);
    const QString uri = homeserver.addMedia(encrypted.ciphertext, "application/octet-stream");
    const MatrixFile file = await(downloadAndDecryptAttachment(
        fileEvent(encryptedContent(encrypted, uri, encrypted.ciphertext.size())), false));
    EXPECT_EQ(file.bytes, plain);
    EXPECT_EQ(file.name, QStringLiteral("report.pdf"));
    EXPECT_EQ(file.mimeType, QStringLiteral("application/pdf"));
}

TEST_F(AttachmentDownloadTest, WhatCannotBeDecryptedSaysWhy) {
    const EncryptedAttachment encrypted = encryptAttachment(QByteArrayLiteral("secret"));
    QByteArray flipped = encrypted.ciphertext;
    // Flipping one bit keeps the length, so the size in the message still matches and the hash
    // taken from the intact ciphertext is what gives the damage away.
    flipped[2] = char(flipped[2] ^ 0x01);
    const QString damaged = homeserver.addMedia(flipped, "application/octet-stream");
    EXPECT_EQ(failureOf(downloadAndDecryptAttachment(
                  fileEvent(encryptedContent(encrypted, damaged, flipped.size())), false)),
              QStringLiteral("Unable to decrypt file"));
    EXPECT_FALSE(QFile::exists(
        *MediaCache::fileFor(client->database(), mediaCacheKey(*MxcUri::parse(damaged)))))
        << "a file that does not match its hash is not kept";

    // The intact ciphertext is uploaded this time, so the altered key_ops is the one thing wrong
    // with the message.
    const QString good = homeserver.addMedia(encrypted.ciphertext, "application/octet-stream");
    QJsonObject content = encryptedContent(encrypted, good, std::nullopt);
    QJsonObject file = content.value(QStringLiteral("file")).toObject();
    QJsonObject key = file.value(QStringLiteral("key")).toObject();
    key.insert(QStringLiteral("key_ops"), QJsonArray{QStringLiteral("encrypt")});
    // The JSON objects read above are copies, so the change has to be written back from the inside
    // out: key into file, then file into content.
    file.insert(QStringLiteral("key"), key);
    content.insert(QStringLiteral("file"), file);
    EXPECT_EQ(failureOf(downloadAndDecryptAttachment(fileEvent(content), false)),
              QStringLiteral("Missing 'decrypt' in 'key_ops'."));

    // This message has neither a url nor a file entry, so there is nothing to download.
    EXPECT_EQ(failureOf(downloadAndDecryptAttachment(
                  fileEvent(QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.file")},
                                        {QStringLiteral("body"), QStringLiteral("x")}}),
                  false)),
              QStringLiteral("This event hasn't any attachment or thumbnail."));
}

TEST_F(AttachmentDownloadTest, AFileOfKnownSizeIsDownloadedOnceOfUnknownSizeEveryTime) {
    struct Case {
        const char *name;
        bool sizeKnown;
        int downloads;
    };
    // Each case downloads the same event twice. With a known size the second call is served from
    // the first one's copy, giving 1 request; without a size both calls go to the server, giving
    // 2.
    const Case cases[] = {{"known size", true, 1}, {"unknown size", false, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uploads its own file, so its request count is not mixed with that of the
        // other case.
        const EncryptedAttachment encrypted = encryptAttachment(QByteArrayLiteral("minutes"));
        const QString uri = homeserver.addMedia(encrypted.ciphertext, "application/octet-stream");
        const Event event = fileEvent(encryptedContent(
            encrypted, uri,
            c.sizeKnown ? std::optional<qint64>(encrypted.ciphertext.size()) : std::nullopt));
        EXPECT_EQ(await(downloadAndDecryptAttachment(event, false)).bytes, "minutes");
        EXPECT_EQ(await(downloadAndDecryptAttachment(event, false)).bytes, "minutes");
        EXPECT_EQ(downloadsOf(uri), c.downloads);
    }
}

// The save's loading dialog shows the share of the file received, when the message says how
// large the file is.
TEST_F(AttachmentDownloadTest, ASaveReportsTheShareReceivedOfAFileOfKnownSize) {
    struct Case {
        const char *name;
        bool sizeKnown;
    };
    const Case cases[] = {{"known size", true}, {"unknown size", false}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 1 << 20 is 1,048,576 bytes, which leaves room for the answer to arrive in several
        // pieces. The checks below also hold if it comes in one, with 1.0 as the single share.
        const QByteArray plain(1 << 20, 'r');
        const EncryptedAttachment encrypted = encryptAttachment(plain);
        const QString uri = homeserver.addMedia(encrypted.ciphertext, "application/octet-stream");
        const Event event = fileEvent(encryptedContent(
            encrypted, uri,
            c.sizeKnown ? std::optional<qint64>(encrypted.ciphertext.size()) : std::nullopt));
        QList<double> shares;
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        await(saveAttachment(event, path, [&](std::optional<double> share) {
            // A failed assertion here leaves the callback but not the test, so a missing share is
            // recorded as a failure and nothing is appended.
            ASSERT_TRUE(share);
            shares.append(*share);
        }));
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), plain);
        if (!c.sizeKnown) {
            // For an unknown size the callback must not run at all, since a call with an empty
            // share would already have failed inside it.
            EXPECT_TRUE(shares.isEmpty());
            continue;
        }
        // Stops the test on an empty list, because last() and first() below need at least one
        // element.
        ASSERT_FALSE(shares.isEmpty());
        EXPECT_DOUBLE_EQ(shares.last(), 1.0);
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
        EXPECT_GE(shares.first(), 0.0);
    }
}

TEST_F(AttachmentDownloadTest, ADamagedCacheFileIsDroppedAndDownloadedOnceMore) {
    const EncryptedAttachment encrypted = encryptAttachment(QByteArrayLiteral("the contract"));
    const QString uri = homeserver.addMedia(encrypted.ciphertext, "application/octet-stream");
    const Event event = fileEvent(encryptedContent(encrypted, uri, encrypted.ciphertext.size()));
    EXPECT_EQ(await(downloadAndDecryptAttachment(event, false)).bytes, "the contract");
    // The cache path follows from the media URI alone, so the test can find the file that the
    // download has just written.
    const QString path =
        *MediaCache::fileFor(client->database(), mediaCacheKey(*MxcUri::parse(uri)));
    {
        // The inner scope closes the file, and so flushes the short content to disk, before the
        // next download reads it.
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("half a file");
    }
    EXPECT_EQ(await(downloadAndDecryptAttachment(event, false)).bytes, "the contract");
    // One request from the first call and one after the damage. The third call below leaves the
    // count at 2, which shows that it was served by the repaired copy.
    EXPECT_EQ(downloadsOf(uri), 2);
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The cache holds the ciphertext, not the decrypted text, so the comparison is with what was
    // uploaded.
    EXPECT_EQ(kept.readAll(), encrypted.ciphertext) << "the good copy replaces the damaged one";
    EXPECT_EQ(await(downloadAndDecryptAttachment(event, false)).bytes, "the contract");
    EXPECT_EQ(downloadsOf(uri), 2);

    // Nothing was uploaded under this URI and the cache has no file for it, so the call has to
    // fail with the local store's message.
    EXPECT_EQ(failureOf(downloadAndDecryptAttachment(
                  fileEvent(encryptedContent(encrypted, QStringLiteral("mxc://localhost/none"), 5)),
                  false, AttachmentDownloadOptions{{}, true, {}})),
              QStringLiteral("Unable to download file from local store."));
}

// Adds a second room whose m.bridge state names the protocol "telegram"; the getAttachment tests
// place their images in it.
class TelegramAttachmentTest : public AttachmentDownloadTest {
protected:
    const QString telegramRoomId = QStringLiteral("!telegram:localhost");

    // The app keeps the bridge state of every room in memory.
    ClientOptions clientOptions() override {
        // Starts from the base options and inserts one type, so the state events that the base
        // already lists stay in place.
        ClientOptions options = AttachmentDownloadTest::clientOptions();
        options.importantStateEvents.insert(QStringLiteral("m.bridge"));
        return options;
    }

    void SetUp() override {
        // The base has to run first, as it sets up the signed-in client that receives the room
        // below.
        AttachmentDownloadTest::SetUp();
        const QJsonObject bridge{{QStringLiteral("protocol"),
                                  QJsonObject{{QStringLiteral("id"), QStringLiteral("telegram")}}}};
        applyJoined(telegramRoomId,
                    QJsonObject{{QStringLiteral("state"),
                                 testing::eventList(QJsonArray{testing::roomEventJson(
                                     QStringLiteral("m.bridge"), QStringLiteral("$bridge"), bob,
                                     500, bridge, QStringLiteral("telegram"))})}});
    }

    // An unencrypted image: the URI stands directly under url instead of in a file object, and the
    // thumbnail has its own URI in info. No size is given.
    QJsonObject imageContent(const QString &uri, const QString &thumbnailUri) {
        return {{QStringLiteral("msgtype"), QStringLiteral("m.image")},
                {QStringLiteral("body"), QStringLiteral("photo.jpg")},
                {QStringLiteral("url"), uri},
                {QStringLiteral("info"),
                 QJsonObject{{QStringLiteral("mimetype"), QStringLiteral("image/jpeg")},
                             {QStringLiteral("thumbnail_url"), thumbnailUri}}}};
    }
};

TEST_F(TelegramAttachmentTest, TwoTilesAskingAtOnceShareOneDownload) {
    const QString uri = homeserver.addMedia(QByteArrayLiteral("jpeg bytes"), "image/jpeg");
    const Event event = fileEvent(imageContent(uri, uri), telegramRoomId);
    // Answers are held before either call starts, so the first download cannot finish before the
    // second caller asks for the same file.
    homeserver.setMediaAnswersHeld(true);
    const auto first = testing::start(getAttachment(event));
    const auto second = testing::start(getAttachment(event));
    // Waits until a request has reached the server, while both callers are still pending. A second
    // request arriving later would be caught by the count at the end.
    ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldMediaAnswerCount() == 1; }));
    homeserver.setMediaAnswersHeld(false);
    ASSERT_TRUE(processEventsUntil([&] { return first->done && second->done; }));
    // done is also reached by a call that failed, so both values are checked before they are
    // dereferenced.
    ASSERT_TRUE(first->value && second->value) << first->failureText().toStdString();
    EXPECT_EQ(first->value->bytes, "jpeg bytes");
    EXPECT_EQ(second->value->bytes, "jpeg bytes");
    EXPECT_EQ(downloadsOf(uri), 1);
}

TEST_F(TelegramAttachmentTest, AMissingThumbnailFallsBackToTheFile) {
    const QString uri = homeserver.addMedia(QByteArrayLiteral("full picture"), "image/jpeg");
    // This URI was never added to the homeserver, so the request for it finds nothing.
    const QString thumbnail = QStringLiteral("mxc://localhost/expiredthumbnail");
    const Event event = fileEvent(imageContent(uri, thumbnail), telegramRoomId);
    const MatrixFile file = await(getAttachment(event, true));
    EXPECT_EQ(file.bytes, "full picture");
    EXPECT_EQ(downloadsOf(thumbnail), 1);
    // The coordinator remembers the failed URI for this client. That is why the second call below
    // goes to the full file and the thumbnail's count stays at 1.
    EXPECT_TRUE(MediaDownloadCoordinator::of(*client).isMissing(thumbnail));
    EXPECT_EQ(await(getAttachment(event, true)).bytes, "full picture");
    EXPECT_EQ(downloadsOf(thumbnail), 1) << "a missing thumbnail is not asked for again";
}

} // namespace
} // namespace zv
