// Sending files into a room: the local echo, the thumbnail, the upload limit, encryption and
// the uploads, then the message through the room's send queue.

#include "api/logger.h"
#include "api/matrix_exception.h"
#include "room/room.h"
#include "room/room_echo.h"
#include "room/room_host.h"

#include <QPointer>

namespace zv {

namespace {

const QString fileSendingStatusKey = QStringLiteral("com.tamrisk.tamrisksdk.file_sending_status");
constexpr int thumbnailDimension = 800;

void setFileSendingStatus(SyncUpdate &update, const QString &status) {
    MatrixEvent &echo = echoOf(update);
    QJsonObject unsignedData = echo.unsignedData.value_or(QJsonObject());
    unsignedData.insert(fileSendingStatusKey, status);
    echo.unsignedData = unsignedData;
}

QJsonObject mergedOver(QJsonObject content, const QJsonObject &extra) {
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        content.insert(it.key(), it.value());
    }
    return content;
}

// The image resized to at most that many pixels a side with its own size and blurhash; none
// when it is already that small (or the format cannot be written): the original serves then.
QCoro::Task<std::optional<MatrixFile>> resizedImage(RoomHost *host, const MatrixFile &image,
                                                    int maxDimension) {
    ShrinkImageArgs args{image.bytes, maxDimension, image.name};
    const QByteArray bytes = co_await host->shrinkImage(std::move(args));
    if (bytes.isEmpty() || bytes == image.bytes) {
        co_return std::nullopt;
    }
    const std::optional<ImageMetadata> metadata = co_await host->calcImageMetadata(bytes);
    if (!metadata || metadata->width > maxDimension || metadata->height > maxDimension) {
        co_return std::nullopt;
    }
    MatrixFile resized = MatrixFile::ofKind(MatrixFile::Kind::image, bytes, image.name,
                                            lookupMimeType(image.name).value_or(image.mimeType));
    resized.width = metadata->width;
    resized.height = metadata->height;
    resized.blurhash = metadata->blurhash;
    co_return resized;
}

// The echo says the picture is compressed until the shrunk copy is made.
bool compressesBeforeSending(const MatrixFile &file, const SendFileOptions &options) {
    return file.kind == MatrixFile::Kind::image && options.shrinkImageMaxDimension.has_value();
}

} // namespace

const QStringList &resendParameterKeys() {
    static const QStringList keys{QStringLiteral("in_reply_to"), QStringLiteral("edit_event_id"),
                                  QStringLiteral("shrink_image_max_dimension"),
                                  QStringLiteral("extra_content")};
    return keys;
}

QString pendingFileCacheUri(const QString &txid, bool thumbnail) {
    return QStringLiteral("cache://") + txid +
           (thumbnail ? QStringLiteral("/thumbnail") : QStringLiteral("/file"));
}

QCoro::Task<void> Room::showFileEcho(MatrixFile file, SendFileOptions options) {
    if (!host_ || !options.txid) {
        throw Exception(QStringLiteral("A file's echo needs a signed-in client and a txid"));
    }
    const QPointer<RoomHost> owner(host_);
    const QString txid = *options.txid;
    // The one write of a file being sent: the echo, a resend and the picture's preview all
    // read it from here until the server has the event.
    co_await owner->storeCachedFile(pendingFileCacheUri(txid), file.bytes);
    if (options.thumbnail && owner) {
        co_await owner->storeCachedFile(pendingFileCacheUri(txid, true), options.thumbnail->bytes);
    }
    co_await applySyntheticSyncUpdate(
        fileEchoUpdate(file, options, txid, compressesBeforeSending(file, options)));
}

SyncUpdate Room::fileEchoUpdate(const MatrixFile &file, const SendFileOptions &options,
                                const QString &txid, bool compressing) const {
    if (!host_ || !host_->userID()) {
        throw Exception(QStringLiteral("A room without a signed-in client cannot send"));
    }
    QJsonObject echoUnsigned{{messageSendingStatusKey, eventStatusCode(EventStatus::sending)},
                             {QStringLiteral("transaction_id"), txid}};
    if (options.inReplyTo) {
        echoUnsigned.insert(QStringLiteral("in_reply_to"), options.inReplyTo->eventId);
    }
    if (options.editEventId) {
        echoUnsigned.insert(QStringLiteral("edit_event_id"), *options.editEventId);
    }
    if (options.shrinkImageMaxDimension) {
        echoUnsigned.insert(QStringLiteral("shrink_image_max_dimension"),
                            *options.shrinkImageMaxDimension);
    }
    if (!options.extraContent.isEmpty()) {
        echoUnsigned.insert(QStringLiteral("extra_content"), options.extraContent);
    }
    if (compressing) {
        echoUnsigned.insert(QStringLiteral("com.zavivari.file_compressing"), true);
    }
    const QJsonObject echoContent =
        mergedOver(QJsonObject{{QStringLiteral("msgtype"), file.msgType()},
                               {QStringLiteral("body"), file.name},
                               {QStringLiteral("filename"), file.name},
                               {QStringLiteral("info"), file.infoJson()}},
                   options.extraContent);
    return echoUpdate(id_, MatrixEvent(eventType::roomMessage, echoContent, *host_->userID(), txid,
                                       host_->clock().now(), std::nullopt, id_, echoUnsigned));
}

QCoro::Task<std::optional<QString>> Room::sendFileEvent(MatrixFile file, SendFileOptions options) {
    if (!host_ || !host_->userID()) {
        throw Exception(QStringLiteral("A room without a signed-in client cannot send"));
    }
    const std::shared_ptr<Room> keepAlive = weak_from_this().lock();
    const QPointer<RoomHost> owner(host_);
    const std::shared_ptr<Clock> clock = host_->sharedClock();
    const QString txid = options.txid ? *options.txid : host_->generateUniqueTransactionId();
    std::optional<MatrixFile> thumbnail = options.thumbnail;

    const bool compressing = compressesBeforeSending(file, options);
    SyncUpdate update = fileEchoUpdate(file, options, txid, compressing);
    if (!options.echoShown) {
        SendFileOptions echoOptions = options;
        echoOptions.txid = txid;
        co_await showFileEcho(file, std::move(echoOptions));
    }

    const auto fail = [&](const char *status) -> QCoro::Task<void> {
        setEchoStatus(update, EventStatus::error);
        if (status) {
            setFileSendingStatus(update, QString::fromLatin1(status));
        }
        if (owner) {
            try {
                co_await applySyntheticSyncUpdate(update);
            } catch (const std::exception &e) {
                Logger::instance().warning(QStringLiteral("Unable to store the send status"), e);
            }
        }
    };

    MatrixFile toSend = file;
    if (file.kind == MatrixFile::Kind::image && (!thumbnail || options.shrinkImageMaxDimension)) {
        setFileSendingStatus(update, QStringLiteral("generatingThumbnail"));
        bool thumbnailMade = false;
        try {
            if (!thumbnail) {
                if (const std::optional<ImageMetadata> metadata =
                        co_await owner->calcImageMetadata(file.bytes)) {
                    toSend.setDimensionsIfMissing(metadata->width, metadata->height);
                }
                thumbnail = co_await resizedImage(owner, toSend, thumbnailDimension);
                thumbnailMade = thumbnail.has_value();
            }
            if (options.shrinkImageMaxDimension) {
                if (std::optional<MatrixFile> shrunk =
                        co_await resizedImage(owner, toSend, *options.shrinkImageMaxDimension)) {
                    toSend = *shrunk;
                }
            }
            if (thumbnail && thumbnail->size() > toSend.size()) {
                thumbnail.reset();
            }
        } catch (const std::exception &e) {
            Logger::instance().error(QStringLiteral("Unable to shrink image before sending!"), e);
            if (!thumbnailMade) {
                thumbnail.reset();
            }
        }
    }
    if (compressing) {
        MatrixEvent &echo = echoOf(update);
        QJsonObject unsignedData = echo.unsignedData.value_or(QJsonObject());
        unsignedData.remove(QStringLiteral("com.zavivari.file_compressing"));
        echo.unsignedData = unsignedData;
        co_await applySyntheticSyncUpdate(update);
    }

    std::exception_ptr configFailure;
    try {
        const std::optional<qint64> limit = co_await owner->mediaUploadLimit();
        if (limit && *limit < toSend.size()) {
            throw FileTooLargeException(toSend.size(), *limit);
        }
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Config error while sending file"), e);
        configFailure = std::current_exception();
    }
    if (configFailure) {
        co_await fail(nullptr);
        std::rethrow_exception(configFailure);
    }

    MatrixFile uploadFile = toSend;
    std::optional<MatrixFile> uploadThumbnail = thumbnail;
    std::optional<EncryptedFileBlob> encryptedFile;
    std::optional<EncryptedFileBlob> encryptedThumbnail;
    if (encryptionAlgorithm() && owner->encryptionEnabled()) {
        setFileSendingStatus(update, QStringLiteral("encrypting"));
        co_await applySyntheticSyncUpdate(update);
        encryptedFile = co_await owner->encryptFile(toSend.bytes);
        uploadFile = MatrixFile::create(encryptedFile->data, QStringLiteral("crypt"));
        if (thumbnail) {
            encryptedThumbnail = co_await owner->encryptFile(thumbnail->bytes);
            uploadThumbnail = MatrixFile::create(encryptedThumbnail->data, QStringLiteral("crypt"));
        }
    }

    const QDateTime deadline = clock->now().addMSecs(qint64(owner->sendTimeout().count()));
    setFileSendingStatus(update, QStringLiteral("uploading"));
    QString fileUri;
    std::optional<QString> thumbnailUri;
    while (true) {
        std::exception_ptr failure;
        bool again = false;
        try {
            fileUri = co_await owner->uploadContentChecked(uploadFile.bytes, uploadFile.name,
                                                           uploadFile.mimeType);
            if (uploadThumbnail) {
                thumbnailUri = co_await owner->uploadContentChecked(
                    uploadThumbnail->bytes, uploadThumbnail->name, uploadThumbnail->mimeType);
            }
            break;
        } catch (const MatrixException &) {
            failure = std::current_exception();
        } catch (...) {
            failure = std::current_exception();
            again = clock->now() < deadline && owner && !owner->isStopped();
        }
        if (!again) {
            co_await fail(nullptr);
            std::rethrow_exception(failure);
        }
        Logger::instance().verbose(QStringLiteral("Send File into room failed. Try again..."));
        co_await clock->sleep(std::chrono::seconds(1));
        if (!owner) {
            std::rethrow_exception(failure);
        }
    }

    QJsonObject info = toSend.infoJson();
    if (thumbnail && thumbnailUri) {
        if (encryptedThumbnail) {
            info.insert(QStringLiteral("thumbnail_file"),
                        encryptedFileJson(*encryptedThumbnail, *thumbnailUri, thumbnail->mimeType));
        } else {
            info.insert(QStringLiteral("thumbnail_url"), *thumbnailUri);
        }
        info.insert(QStringLiteral("thumbnail_info"), thumbnail->infoJson());
        if (thumbnail->blurhash && (toSend.kind == MatrixFile::Kind::video ||
                                    (toSend.kind == MatrixFile::Kind::image && !toSend.blurhash))) {
            info.insert(blurhashKey, *thumbnail->blurhash);
        }
    }
    QJsonObject content{{QStringLiteral("msgtype"), toSend.msgType()},
                        {QStringLiteral("body"), toSend.name},
                        {QStringLiteral("filename"), toSend.name}};
    if (encryptedFile) {
        content.insert(QStringLiteral("file"),
                       encryptedFileJson(*encryptedFile, fileUri, toSend.mimeType));
    } else {
        content.insert(QStringLiteral("url"), fileUri);
    }
    content.insert(QStringLiteral("info"), info);
    content = mergedOver(content, options.extraContent);

    SendEventOptions sendOptions;
    sendOptions.txid = txid;
    sendOptions.inReplyTo = options.inReplyTo;
    sendOptions.editEventId = options.editEventId;
    sendOptions.threadRootEventId = options.threadRootEventId;
    // A send that fails at the last step is sent again from the cached file with these.
    const QJsonObject fileEchoUnsigned = echoOf(update).unsignedData.value_or(QJsonObject());
    for (const QString &key : resendParameterKeys()) {
        if (fileEchoUnsigned.contains(key)) {
            sendOptions.echoUnsigned.insert(key, fileEchoUnsigned.value(key));
        }
    }
    const std::optional<QString> eventId = co_await sendEvent(content, sendOptions);
    // Only once the server has the event: a send that failed at the last step is repeated
    // from the cached file.
    if (eventId && owner) {
        co_await owner->deleteCachedFile(pendingFileCacheUri(txid));
        if (options.thumbnail) {
            co_await owner->deleteCachedFile(pendingFileCacheUri(txid, true));
        }
    }
    co_return eventId;
}

} // namespace zv
