#include "api/matrix_exception.h"
#include "client/media_cache.h"
#include "encryption/attachment_cipher.h"
#include "media/attachment_download.h"
#include "media/image_computations.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "support/passive_client_encryption.h"
#include "support/send_outcome.h"
#include "test_images.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace zv {
namespace {

using testing::SendOutcome;
using testing::startSend;

using testing::await;
using testing::processEventsUntil;

// An encryption manager that wraps room messages in a readable "ciphertext", so the test
// sees the content the room would have encrypted.
class PlainEncryption : public testing::PassiveClientEncryption {
public:
    QCoro::Task<QJsonObject> encryptGroupMessagePayload(QString roomId, QJsonObject content,
                                                        QString type) override {
        const QJsonObject plain{{QStringLiteral("room_id"), roomId},
                                {QStringLiteral("type"), type},
                                {QStringLiteral("content"), content}};
        co_return QJsonObject{
            {QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
            {QStringLiteral("ciphertext"),
             QString::fromLatin1(QJsonDocument(plain).toJson(QJsonDocument::Compact).toBase64())},
            {QStringLiteral("device_id"), QStringLiteral("DEV")},
            {QStringLiteral("sender_key"), QStringLiteral("key")},
            {QStringLiteral("session_id"), QStringLiteral("session")}};
    }
};

class SendFileEventTest : public testing::SignedInRoomFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInRoomFixture::clientOptions();
        NativeComputations computations = NativeComputations::builtIn();
        addImageComputations(computations);
        computations.encryptFile = encryptFileBlob;
        computations.decryptFile = decryptFileBlob;
        options.nativeImplementations =
            std::make_shared<NativeImplementationsInPlace>(std::move(computations));
        options.importantStateEvents = {QStringLiteral("m.room.encryption"),
                                        QStringLiteral("m.room.member")};
        if (encrypted) {
            options.createEncryption = [](Client &) { return std::make_unique<PlainEncryption>(); };
        }
        return options;
    }

    void start(bool encryptedRoom = false) {
        encrypted = encryptedRoom;
        if (encrypted) {
            homeserver.appendEvent(
                roomId, testing::alice, QStringLiteral("m.room.encryption"),
                {{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")}}, QString());
            makeClient(openDatabase());
        }
        initAndSync();
    }

    // Runs the send to its end, moving the clock whenever the client waits.
    std::shared_ptr<SendOutcome> sendToEnd(MatrixFile file, SendFileOptions options = {}) {
        auto outcome = startSend(room->sendFileEvent(std::move(file), std::move(options)));
        EXPECT_TRUE(processEventsUntil([&] {
            if (clock->sleepers() > 0) {
                clock->advance(std::chrono::seconds(1));
            }
            return outcome->done;
        }));
        return outcome;
    }

    QList<QJsonObject> sentContents() const {
        QList<QJsonObject> contents;
        for (const auto &request : homeserver.server().requests(
                 QStringLiteral("/_matrix/client/v3/rooms/") + roomId + QStringLiteral("/send/"))) {
            QJsonObject content = request.json();
            if (content.contains(QStringLiteral("ciphertext"))) {
                content =
                    QJsonDocument::fromJson(
                        QByteArray::fromBase64(
                            content.value(QStringLiteral("ciphertext")).toString().toLatin1()))
                        .object()
                        .value(QStringLiteral("content"))
                        .toObject();
            }
            contents.append(content);
        }
        return contents;
    }

    std::optional<Event> echo(const QString &txid) { return await(room->getEventById(txid)); }

    // Downloads and thumbnails asked of the media repository, on either path.
    int mediaGets() const {
        int gets = 0;
        for (const testing::RecordedRequest &request : homeserver.server().requests()) {
            if (request.path.contains(QStringLiteral("/download/")) ||
                request.path.contains(QStringLiteral("/thumbnail/"))) {
                ++gets;
            }
        }
        return gets;
    }

    // The next upload is refused with a Matrix error, which ends a file send at once.
    void refuseNextUpload() {
        homeserver.server().enqueue("POST", QStringLiteral("/_matrix/media/v3/upload"),
                                    testing::ScriptedResponse::matrixError(
                                        500, QStringLiteral("M_UNKNOWN"), QStringLiteral("full")));
    }

    void refuseNextSend(const QString &txid) {
        homeserver.server().enqueue(
            "PUT",
            QStringLiteral("/_matrix/client/v3/rooms/") + roomId + QStringLiteral("/send/") +
                (encrypted ? QStringLiteral("m.room.encrypted")
                           : QStringLiteral("m.room.message")) +
                QLatin1Char('/') + txid,
            testing::ScriptedResponse::matrixError(400, QStringLiteral("M_UNKNOWN"),
                                                   QStringLiteral("broken")));
    }

    std::optional<QString> resendToEnd(const Event &failed) {
        auto outcome = startSend(failed.resend());
        EXPECT_TRUE(processEventsUntil([&] {
            if (clock->sleepers() > 0) {
                clock->advance(std::chrono::seconds(1));
            }
            return outcome->done;
        }));
        if (outcome->failure) {
            std::rethrow_exception(outcome->failure);
        }
        return outcome->eventId;
    }

    void checkSentPictureShowsWithoutADownload();
    void checkFailedFileIsSentAgain(bool failAtUpload);
    void checkCancelDeletesTheFiles();

    bool encrypted = false;
};

TEST_F(SendFileEventTest, AnImageGoesWithAThumbnailAndItsOwnSize) {
    start();
    const QByteArray png = testing::encodedImage(testing::gradientImage(3000, 2000));
    const auto outcome = sendToEnd(MatrixFile::create(png, QStringLiteral("photo.png")));
    ASSERT_FALSE(outcome->failure);
    ASSERT_TRUE(outcome->eventId);

    const QList<testing::FakeHomeserver::Upload> uploads = homeserver.uploads();
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads[0].bytes, png);
    EXPECT_EQ(uploads[0].contentType, QStringLiteral("image/png"));
    EXPECT_EQ(uploads[0].filename, QStringLiteral("photo.png"));
    EXPECT_EQ(testing::decodedSize(uploads[1].bytes), QSize(800, 533));

    ASSERT_EQ(sentContents().size(), 1);
    const QJsonObject content = sentContents().first();
    EXPECT_EQ(content.value("msgtype").toString(), QStringLiteral("m.image"));
    EXPECT_EQ(content.value("body").toString(), QStringLiteral("photo.png"));
    EXPECT_EQ(content.value("url").toString(), uploads[0].contentUri);
    const QJsonObject info = content.value("info").toObject();
    EXPECT_EQ(info.value("w").toInt(), 3000);
    EXPECT_EQ(info.value("h").toInt(), 2000);
    EXPECT_EQ(info.value("size").toInteger(), png.size());
    EXPECT_EQ(info.value("thumbnail_url").toString(), uploads[1].contentUri);
    const QJsonObject thumbnailInfo = info.value("thumbnail_info").toObject();
    EXPECT_EQ(thumbnailInfo.value("w").toInt(), 800);
    EXPECT_EQ(thumbnailInfo.value("h").toInt(), 533);
    EXPECT_EQ(thumbnailInfo.value("mimetype").toString(), QStringLiteral("image/png"));
    EXPECT_FALSE(info.value("xyz.pelvark.blurhash").toString().isEmpty());
}

TEST_F(SendFileEventTest, ASmallImageGoesWithoutAThumbnailAndShrinkingLeavesItAlone) {
    start();
    const QByteArray png = testing::encodedImage(testing::gradientImage(300, 200));
    SendFileOptions options;
    options.shrinkImageMaxDimension = 1600;
    const auto outcome = sendToEnd(MatrixFile::create(png, QStringLiteral("small.png")), options);
    ASSERT_TRUE(outcome->eventId);
    ASSERT_EQ(homeserver.uploads().size(), 1);
    EXPECT_EQ(homeserver.uploads()[0].bytes, png);
    const QJsonObject info = sentContents().first().value("info").toObject();
    EXPECT_EQ(info.value("w").toInt(), 300);
    EXPECT_EQ(info.value("h").toInt(), 200);
    EXPECT_FALSE(info.contains("thumbnail_url"));
}

// A picture sent compressed says so on its echo until the shrunk copy is made, and no longer
// while it uploads.
TEST_F(SendFileEventTest, AShrunkImageSaysCompressingUntilItsCopyIsMade) {
    start();
    auto timeline = await(room->openTimeline(30));
    ASSERT_TRUE(timeline);
    const QString txid = QStringLiteral("tx-shrink");
    QList<bool> compressingWhileSending;
    QObject context;
    const auto subscription = room->onUpdate.listen(&context, [&](const QString &) {
        for (const Event &event : timeline->chunk.events) {
            if (event.eventId == txid && event.status == EventStatus::sending) {
                compressingWhileSending.append(
                    event.unsignedData &&
                    event.unsignedData->value(QStringLiteral("com.zavivari.file_compressing"))
                        .toBool());
            }
        }
    });
    SendFileOptions options;
    options.txid = txid;
    options.shrinkImageMaxDimension = 1600;
    const QByteArray png = testing::encodedImage(testing::gradientImage(3000, 2000));
    const auto outcome = sendToEnd(MatrixFile::create(png, QStringLiteral("big.png")), options);
    ASSERT_TRUE(outcome->eventId);
    ASSERT_GE(compressingWhileSending.size(), 2);
    EXPECT_TRUE(compressingWhileSending.first());
    EXPECT_FALSE(compressingWhileSending.last());
    EXPECT_EQ(testing::decodedSize(homeserver.uploads()[0].bytes), QSize(1600, 1067));
}

TEST_F(SendFileEventTest, InAnEncryptedRoomOnlyCiphertextIsUploaded) {
    start(true);
    ASSERT_TRUE(client->encryptionEnabled());
    const QByteArray png = testing::encodedImage(testing::gradientImage(3000, 2000));
    const auto outcome = sendToEnd(MatrixFile::create(png, QStringLiteral("photo.png")));
    ASSERT_FALSE(outcome->failure);
    ASSERT_TRUE(outcome->eventId);

    const QList<testing::FakeHomeserver::Upload> uploads = homeserver.uploads();
    ASSERT_EQ(uploads.size(), 2);
    for (const auto &upload : uploads) {
        EXPECT_EQ(upload.contentType, QStringLiteral("application/octet-stream"));
        EXPECT_EQ(upload.filename, QStringLiteral("crypt"));
        EXPECT_FALSE(upload.bytes.startsWith("\x89PNG"));
    }
    const QJsonObject content = sentContents().first();
    EXPECT_FALSE(content.contains("url"));
    const QJsonObject file = content.value("file").toObject();
    EXPECT_EQ(file.value("url").toString(), uploads[0].contentUri);
    EXPECT_EQ(file.value("mimetype").toString(), QStringLiteral("image/png"));
    EXPECT_EQ(file.value("v").toString(), QStringLiteral("v2"));
    const QJsonObject info = content.value("info").toObject();
    EXPECT_FALSE(info.contains("thumbnail_url"));
    const QJsonObject thumbnailFile = info.value("thumbnail_file").toObject();
    EXPECT_EQ(thumbnailFile.value("url").toString(), uploads[1].contentUri);

    // The recipient gets the picture back from the record.
    const std::optional<AttachmentKey> key = AttachmentKey::fromFileJson(file);
    ASSERT_TRUE(key);
    EXPECT_EQ(decryptAttachment(uploads[0].bytes, *key), png);
    const std::optional<AttachmentKey> thumbnailKey = AttachmentKey::fromFileJson(thumbnailFile);
    ASSERT_TRUE(thumbnailKey);
    const std::optional<QByteArray> thumbnail = decryptAttachment(uploads[1].bytes, *thumbnailKey);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(testing::decodedSize(*thumbnail), QSize(800, 533));
}

TEST_F(SendFileEventTest, AFileOverTheServersLimitIsRefusedBeforeAnyUpload) {
    homeserver.setMediaUploadSize(10'000'000);
    start();
    SendFileOptions options;
    options.txid = QStringLiteral("big-1");
    const auto outcome = sendToEnd(
        MatrixFile::create(QByteArray(12'000'000, 'x'), QStringLiteral("big.bin")), options);
    ASSERT_TRUE(outcome->failure);
    try {
        std::rethrow_exception(outcome->failure);
    } catch (const FileTooLargeException &e) {
        EXPECT_EQ(e.errcode(), QStringLiteral("M_TOO_LARGE"));
        EXPECT_EQ(e.errorMessage(),
                  QStringLiteral("File size 12.0 MB exceeds allowed maximum of 10.0 MB"));
    }
    EXPECT_EQ(homeserver.uploadAttemptCount(), 0);
    EXPECT_TRUE(sentContents().isEmpty());
    const std::optional<Event> failed = echo(QStringLiteral("big-1"));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, EventStatus::error);
}

TEST_F(SendFileEventTest, DroppedUploadsAreTriedAgainASecondApart) {
    start();
    homeserver.dropNextUploads(2);
    auto outcome =
        startSend(room->sendFileEvent(MatrixFile::create("hello", QStringLiteral("note.txt"))));
    // Each failed round waits one second of the client's clock before the next.
    int attempts = 0;
    while (!outcome->done) {
        ASSERT_TRUE(processEventsUntil([&] { return outcome->done || clock->sleepers() == 1; }));
        if (outcome->done) {
            break;
        }
        attempts = homeserver.uploadAttemptCount();
        clock->advance(std::chrono::milliseconds(999));
        EXPECT_EQ(clock->sleepers(), 1);
        EXPECT_EQ(homeserver.uploadAttemptCount(), attempts);
        clock->advance(std::chrono::milliseconds(1));
        ASSERT_TRUE(processEventsUntil(
            [&] { return outcome->done || homeserver.uploadAttemptCount() > attempts; }));
    }
    ASSERT_FALSE(outcome->failure);
    ASSERT_TRUE(outcome->eventId);
    EXPECT_GE(homeserver.uploadAttemptCount(), 3);
    ASSERT_EQ(homeserver.uploads().size(), 1);
    EXPECT_EQ(homeserver.uploads()[0].bytes, QByteArray("hello"));
    EXPECT_EQ(sentContents().first().value("url").toString(), homeserver.uploads()[0].contentUri);
}

TEST_F(SendFileEventTest, AFileFailedAtTheFinalSendCanBeSentAgain) {
    start();
    const QString txid = QStringLiteral("resend-1");
    homeserver.server().enqueue("PUT",
                                QStringLiteral("/_matrix/client/v3/rooms/") + roomId +
                                    QStringLiteral("/send/m.room.message/") + txid,
                                testing::ScriptedResponse::matrixError(
                                    400, QStringLiteral("M_UNKNOWN"), QStringLiteral("broken")));
    SendFileOptions options;
    options.txid = txid;
    const MatrixFile file = MatrixFile::create("report body", QStringLiteral("report.txt"));
    const auto first = sendToEnd(file, options);
    ASSERT_FALSE(first->failure);
    EXPECT_FALSE(first->eventId);
    ASSERT_TRUE(echo(txid));
    EXPECT_EQ(echo(txid)->status, EventStatus::error);
    // The file waits in the cache for the next try.
    EXPECT_EQ(await(client->cachedFile(pendingFileCacheUri(txid))), QByteArray("report body"));

    const std::optional<QByteArray> cached = await(client->cachedFile(pendingFileCacheUri(txid)));
    ASSERT_TRUE(cached);
    const auto second = sendToEnd(MatrixFile::create(*cached, file.name), options);
    ASSERT_FALSE(second->failure);
    ASSERT_TRUE(second->eventId);
    EXPECT_EQ(homeserver.roomEvents(roomId).last().value("event_id").toString(), *second->eventId);
    EXPECT_FALSE(await(client->cachedFile(pendingFileCacheUri(txid))));
}

// The picture and its thumbnail as the sender's own tile opens them after the send.
void SendFileEventTest::checkSentPictureShowsWithoutADownload() {
    const QByteArray png = testing::encodedImage(testing::gradientImage(1200, 900));
    const auto outcome = sendToEnd(MatrixFile::create(png, QStringLiteral("photo.png")));
    ASSERT_FALSE(outcome->failure);
    ASSERT_TRUE(outcome->eventId);
    std::optional<Event> sent = await(room->getEventById(*outcome->eventId));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(isSent(sent->status));
    if (encrypted) {
        // The tile shows the decrypted message.
        ASSERT_EQ(sentContents().size(), 1);
        sent->type = QStringLiteral("m.room.message");
        sent->content = sentContents().first();
        ASSERT_TRUE(sent->content.contains("file"));
    }

    const MatrixFile thumbnail = await(getAttachment(*sent, true));
    EXPECT_EQ(testing::decodedSize(thumbnail.bytes), QSize(800, 600));
    const MatrixFile file = await(getAttachment(*sent));
    EXPECT_EQ(file.bytes, png);
    EXPECT_EQ(file.name, QStringLiteral("photo.png"));
    EXPECT_EQ(file.mimeType, QStringLiteral("image/png"));
    EXPECT_EQ(file.kind, MatrixFile::Kind::image);
    EXPECT_EQ(mediaGets(), 0) << "the sender's own uploads come from the cache";
}

TEST_F(SendFileEventTest, ASentPictureShowsFromTheCacheWithoutADownload) {
    start();
    checkSentPictureShowsWithoutADownload();
}

TEST_F(SendFileEventTest, ASentPictureOfAnEncryptedRoomShowsFromTheCacheWithoutADownload) {
    start(true);
    checkSentPictureShowsWithoutADownload();
}

TEST_F(SendFileEventTest, APictureOnItsWayShowsTheFileKeptForIt) {
    start();
    refuseNextUpload();
    SendFileOptions options;
    options.txid = QStringLiteral("way-1");
    const QByteArray png = testing::encodedImage(testing::gradientImage(300, 200));
    const auto outcome = sendToEnd(MatrixFile::create(png, QStringLiteral("small.png")), options);
    ASSERT_TRUE(outcome->failure);
    const std::optional<Event> failed = echo(QStringLiteral("way-1"));
    ASSERT_TRUE(failed);
    ASSERT_EQ(failed->status, EventStatus::error);
    EXPECT_EQ(await(getAttachment(*failed, true)).bytes, png);
    EXPECT_EQ(await(getAttachment(*failed)).bytes, png);
    EXPECT_EQ(mediaGets(), 0);
}

// A video with a caption, a given thumbnail and a reply fails once, then goes again from the
// cache: the server sees it whole under the old transaction id.
void SendFileEventTest::checkFailedFileIsSentAgain(bool failAtUpload) {
    const QString reply = homeserver.sendTextMessage(roomId, testing::alice, "question");
    start();
    const QString txid = QStringLiteral("again-1");
    if (failAtUpload) {
        refuseNextUpload();
    } else {
        refuseNextSend(txid);
    }
    SendFileOptions options;
    options.txid = txid;
    options.inReplyTo = await(room->getEventById(reply));
    ASSERT_TRUE(options.inReplyTo);
    options.extraContent = QJsonObject{{"body", "the caption"}};
    options.thumbnail = MatrixFile::create(testing::encodedImage(testing::gradientImage(40, 30)),
                                           QStringLiteral("clip.thumb.png"));
    const QByteArray video("the film");
    MatrixFile file = MatrixFile::create(video, QStringLiteral("clip.mp4"));
    ASSERT_EQ(file.kind, MatrixFile::Kind::video);
    file.width = 640;
    file.height = 480;
    file.duration = 5000;
    const auto first = sendToEnd(file, options);
    EXPECT_FALSE(first->eventId);
    const std::optional<Event> failed = echo(txid);
    ASSERT_TRUE(failed);
    ASSERT_EQ(failed->status, EventStatus::error);
    const qsizetype uploadsBefore = homeserver.uploads().size();
    EXPECT_EQ(uploadsBefore, failAtUpload ? 0 : 2);

    const std::optional<QString> eventId = resendToEnd(*failed);
    ASSERT_TRUE(eventId);
    const QList<testing::FakeHomeserver::Upload> uploads = homeserver.uploads();
    ASSERT_EQ(uploads.size(), uploadsBefore + 2) << "the file and its thumbnail from the cache";
    EXPECT_EQ(uploads[uploadsBefore].bytes, video);
    EXPECT_EQ(uploads[uploadsBefore + 1].bytes, options.thumbnail->bytes);
    const QList<testing::RecordedRequest> puts =
        homeserver.server().requests(QStringLiteral("/_matrix/client/v3/rooms/") + roomId +
                                     QStringLiteral("/send/m.room.message/") + txid);
    ASSERT_EQ(puts.size(), failAtUpload ? 1 : 2);
    const QJsonObject content = puts.last().json();
    EXPECT_EQ(content.value("msgtype").toString(), QStringLiteral("m.video"));
    // The caption, after the reply's fallback.
    EXPECT_TRUE(content.value("body").toString().endsWith(QStringLiteral("\n\nthe caption")))
        << content.value("body").toString().toStdString();
    EXPECT_EQ(content.value("filename").toString(), QStringLiteral("clip.mp4"));
    EXPECT_EQ(content.value("url").toString(), uploads[uploadsBefore].contentUri);
    const QJsonObject info = content.value("info").toObject();
    EXPECT_EQ(info.value("w").toInt(), 640);
    EXPECT_EQ(info.value("h").toInt(), 480);
    EXPECT_EQ(info.value("duration").toInt(), 5000);
    EXPECT_EQ(info.value("thumbnail_url").toString(), uploads[uploadsBefore + 1].contentUri);
    EXPECT_EQ(content.value("m.relates_to")
                  .toObject()
                  .value("m.in_reply_to")
                  .toObject()
                  .value("event_id")
                  .toString(),
              reply);
    EXPECT_FALSE(await(client->cachedFile(pendingFileCacheUri(txid))));
    EXPECT_FALSE(await(client->cachedFile(pendingFileCacheUri(txid, true))));
}

TEST_F(SendFileEventTest, AFileFailedAtUploadIsSentAgainFromTheCacheUnderItsOldTransactionId) {
    checkFailedFileIsSentAgain(true);
}

TEST_F(SendFileEventTest, AFileFailedAtTheFinalPutIsSentAgainFromTheCacheUnderItsOldTransactionId) {
    checkFailedFileIsSentAgain(false);
}

TEST_F(SendFileEventTest, AFileReplyingToAGoneEventIsSentAgainWithoutTheReply) {
    start();
    refuseNextUpload();
    SendFileOptions options;
    options.txid = QStringLiteral("gone-1");
    // An event the room no longer has and the server does not know.
    options.inReplyTo =
        Event(QJsonObject{{"msgtype", "m.text"}, {"body", "old"}}, QStringLiteral("m.room.message"),
              QStringLiteral("$gone"), testing::alice, QDateTime::currentDateTimeUtc(), room.get());
    sendToEnd(MatrixFile::create("notes", QStringLiteral("notes.txt")), options);
    const std::optional<Event> failed = echo(QStringLiteral("gone-1"));
    ASSERT_TRUE(failed);
    ASSERT_EQ(failed->status, EventStatus::error);

    ASSERT_TRUE(resendToEnd(*failed));
    ASSERT_EQ(homeserver.uploads().size(), 1) << "the file from the cache";
    EXPECT_EQ(homeserver.uploads().first().bytes, QByteArray("notes"));
    const QList<QJsonObject> contents = sentContents();
    ASSERT_EQ(contents.size(), 1);
    EXPECT_FALSE(contents.first().contains("m.relates_to"));
    EXPECT_EQ(contents.first().value("body").toString(), QStringLiteral("notes.txt"));
}

// A file that failed at the final PUT, with a given thumbnail: after the cancel none of its
// copies is left in the cache, the clear one waiting to be sent least of all.
void SendFileEventTest::checkCancelDeletesTheFiles() {
    const QString txid = QStringLiteral("cancel-1");
    refuseNextSend(txid);
    SendFileOptions options;
    options.txid = txid;
    options.thumbnail = MatrixFile::create(testing::encodedImage(testing::gradientImage(40, 30)),
                                           QStringLiteral("clip.thumb.png"));
    sendToEnd(MatrixFile::create(QByteArray("secret film"), QStringLiteral("clip.mp4")), options);
    const std::optional<Event> failed = echo(txid);
    ASSERT_TRUE(failed);
    ASSERT_EQ(failed->status, EventStatus::error);
    QStringList paths;
    for (const bool thumbnail : {false, true}) {
        paths.append(MediaCache::fileFor(client->database(), pendingFileCacheUri(txid, thumbnail))
                         .value_or(QString()));
    }
    ASSERT_EQ(homeserver.uploads().size(), 2);
    for (const testing::FakeHomeserver::Upload &upload : homeserver.uploads()) {
        paths.append(
            MediaCache::fileFor(client->database(), upload.contentUri).value_or(QString()));
    }
    for (const QString &path : std::as_const(paths)) {
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    }

    await(failed->cancelSend());
    for (const QString &path : std::as_const(paths)) {
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    }
    EXPECT_FALSE(echo(txid));
}

TEST_F(SendFileEventTest, CancellingAFailedFileDeletesItAndItsThumbnailFromDisk) {
    start();
    checkCancelDeletesTheFiles();
}

TEST_F(SendFileEventTest, CancellingAFailedFileOfAnEncryptedRoomDeletesItsClearCopies) {
    start(true);
    checkCancelDeletesTheFiles();
}

} // namespace
} // namespace zv
