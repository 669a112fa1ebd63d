/*
 * Finds the file or thumbnail a message event names, gets its bytes from a cache or the server,
 * decrypts them and returns or saves them. saveAttachment goes through getAttachment, which calls
 * downloadAndDecryptAttachment directly for ordinary rooms and through the client's
 * MediaDownloadCoordinator for Telegram-linked ones. The media cache holds the bytes as
 * downloaded, so an encrypted file is decrypted again on each cache hit. The client can go away
 * while a coroutine waits, so it is held in a QPointer and tested again after waits.
 */
#include "media/attachment_download.h"

#include "api/exception.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "client/media_cache.h"
#include "client/native_implementations.h"
#include "media/download_media.h"
#include "media/media_download_coordinator.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_kinds.h"
#include "room/send_event_options.h"

#include <QJsonArray>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <algorithm>
#include <array>

namespace zv {

namespace {

bool carriesFile(const Event &event) {
    if (event.isRedacted()) {
        return false;
    }
    // A sticker is known by its event type alone; a room message also needs one of the message
    // types below.
    if (event.type == eventType::sticker) {
        return true;
    }
    static const QStringList types{msgType::image, msgType::video, msgType::audio, msgType::file};
    return event.type == eventType::roomMessage && types.contains(event.messageType());
}

QJsonObject infoOf(const Event &event) {
    return event.content.value(QStringLiteral("info")).toObject();
}

// The file of the event or of its thumbnail as the content names it: its address, its
// encrypted-file map when encrypted, and its size.
struct AttachmentSource {
    QString uri;
    std::optional<QJsonObject> file;
    std::optional<qint64> size;
};

// JSON numbers arrive as doubles, and only whole, non-negative ones count: 1024 is taken, while
// 10.5, -1 and the text "1024" give none. The value is the sender's claim, not a measured size.
std::optional<qint64> sizeIn(const QJsonObject &info) {
    const QJsonValue size = info.value(QStringLiteral("size"));
    if (size.isDouble() && size.toDouble() >= 0 && size.toDouble() == std::floor(size.toDouble())) {
        return qint64(size.toDouble());
    }
    return std::nullopt;
}

// The file object of an attachment under the event's own name and MIME type.
MatrixFile attachmentFile(QByteArray bytes, const QString &name, const QString &mimeType) {
    MatrixFile file = MatrixFile::create(std::move(bytes), name, mimeType);
    // Set again so that the result carries the event's name whatever create made of it.
    file.name = name;
    return file;
}

std::optional<AttachmentSource> fileSourceOf(const Event &event) {
    AttachmentSource source;
    source.size = sizeIn(infoOf(event));
    const QJsonValue file = event.content.value(QStringLiteral("file"));
    // The encrypted map takes precedence. When it is present without a url, the plain url beside
    // it is not tried and the event counts as having no file.
    if (file.isObject()) {
        source.file = file.toObject();
        source.uri = source.file->value(QStringLiteral("url")).toString();
    } else {
        source.uri = event.content.value(QStringLiteral("url")).toString();
    }
    if (source.uri.isEmpty()) {
        return std::nullopt;
    }
    return source;
}

// The same choice as in fileSourceOf, but all of it is read from inside info, with the size from
// thumbnail_info.
std::optional<AttachmentSource> thumbnailSourceOf(const Event &event) {
    const QJsonObject info = infoOf(event);
    AttachmentSource source;
    source.size = sizeIn(info.value(QStringLiteral("thumbnail_info")).toObject());
    const QJsonValue file = info.value(QStringLiteral("thumbnail_file"));
    if (file.isObject()) {
        source.file = file.toObject();
        source.uri = source.file->value(QStringLiteral("url")).toString();
    } else {
        source.uri = info.value(QStringLiteral("thumbnail_url")).toString();
    }
    if (source.uri.isEmpty()) {
        return std::nullopt;
    }
    return source;
}

std::optional<MessageAttachment> attachmentOf(const std::optional<AttachmentSource> &source) {
    if (!source) {
        return std::nullopt;
    }
    const std::optional<MxcUri> uri = MxcUri::parse(source->uri);
    if (!uri) {
        return std::nullopt;
    }
    MessageAttachment attachment{*uri, std::nullopt, source->size};
    if (source->file) {
        // An encrypted file whose key cannot be read gives no attachment at all; without a key it
        // would pass for a plain file.
        attachment.key = AttachmentKey::fromFileJson(*source->file);
        if (!attachment.key) {
            return std::nullopt;
        }
    }
    return attachment;
}

// The key of an encrypted-file map, checked as the sender must have written it.
EncryptedFileBlob blobOf(const QJsonObject &file, QByteArray ciphertext) {
    const QJsonValue key = file.value(QStringLiteral("key"));
    // A missing key, a missing key_ops list and a list without "decrypt" all end in this one
    // exception, since toObject and toArray give empty values for other types.
    if (!key.isObject() || !key.toObject()
                                .value(QStringLiteral("key_ops"))
                                .toArray()
                                .contains(QStringLiteral("decrypt"))) {
        throw Exception(QStringLiteral("Missing 'decrypt' in 'key_ops'."));
    }
    const QJsonValue k = key.toObject().value(QStringLiteral("k"));
    const QJsonValue iv = file.value(QStringLiteral("iv"));
    const QJsonValue sha256 =
        file.value(QStringLiteral("hashes")).toObject().value(QStringLiteral("sha256"));
    // Tested by type because toString would quietly turn a non-string into an empty text and pass
    // it on to the decryption.
    if (!k.isString() || !iv.isString() || !sha256.isString()) {
        throw Exception(QStringLiteral("Unable to decrypt file"));
    }
    return EncryptedFileBlob{std::move(ciphertext), k.toString(), iv.toString(), sha256.toString()};
}

QString nameOf(const Event &event, bool thumbnail) {
    const QJsonValue filename = event.content.value(QStringLiteral("filename"));
    // A filename that is a string wins even when empty; otherwise the message body serves. As a
    // thumbnail, "cat.png" becomes "thumbnail_cat.png".
    const QString name = filename.isString() ? filename.toString() : rawBody(event);
    return thumbnail ? QStringLiteral("thumbnail_") + name : name;
}

QString mimeTypeOf(const Event &event, bool thumbnail) {
    const QJsonObject info = infoOf(event);
    return (thumbnail ? info.value(QStringLiteral("thumbnail_info")).toObject() : info)
        .value(QStringLiteral("mimetype"))
        .toString();
}

// Throws instead of returning null, so after this call a caller may also dereference event.room.
Client *clientOf(const Event &event) {
    Client *client = event.room ? Client::of(*event.room) : nullptr;
    if (!client) {
        throw Exception(QStringLiteral("The event belongs to no signed-in account"));
    }
    return client;
}

// An empty text when it worked, else why not.
QString writeFile(const QByteArray &bytes, const QString &path) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file at the path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return QStringLiteral("The file could not be written: ") + file.errorString();
    }
    return {};
}

bool isLinkedToTelegram(const Room &room) {
    return roomLinkedSystem(room) == &telegramLinkedSystem();
}

} // namespace

std::optional<MessageAttachment> messageAttachmentOf(const Event &event) {
    if (!carriesFile(event)) {
        return std::nullopt;
    }
    return attachmentOf(fileSourceOf(event));
}

std::optional<MessageAttachment> messageThumbnailOf(const Event &event) {
    if (!carriesFile(event)) {
        return std::nullopt;
    }
    return attachmentOf(thumbnailSourceOf(event));
}

// Reduces the sender's text to a bare file name. For "..\docs/.my:cat.png" the last part is
// ".my:cat.png", which loses its colon and its leading dot and becomes "mycat.png". A text ending
// in a slash has an empty last part and gives "file".
QString suggestedAttachmentName(const Event &event) {
    QString name = event.content.value(QStringLiteral("filename")).toString();
    if (name.trimmed().isEmpty()) {
        name = rawBody(event);
    }
    // A peer chooses this text: only its last path part is ever a name here.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    QString clean;
    for (const QChar c : std::as_const(name)) {
        // Besides control characters, this drops those that Windows does not allow in file names.
        if (c.category() != QChar::Other_Control && !QStringLiteral("<>:\"|?*").contains(c)) {
            clean.append(c);
        }
    }
    clean = clean.trimmed();
    // Leading dots would hide the file on Unix, and a name of only dots, such as "..", is emptied
    // here and falls back to "file".
    while (clean.startsWith(QLatin1Char('.'))) {
        clean.remove(0, 1);
    }
    return clean.isEmpty() ? QStringLiteral("file") : clean;
}

// Looks in up to three places in order: the file cache for an event still being sent, the media
// cache, then the server. A thumbnail request falls back to the full file when the event names no
// thumbnail. The event is taken by value so that it lives as long as the coroutine.
QCoro::Task<MatrixFile> downloadAndDecryptAttachment(Event event, bool getThumbnail,
                                                     AttachmentDownloadOptions options) {
    if (event.type != eventType::roomMessage && event.type != eventType::sticker) {
        throw Exception(QStringLiteral("This event has the type '") + event.type +
                        QStringLiteral("' and so it can't contain an attachment."));
    }
    if ((event.status == EventStatus::sending || event.status == EventStatus::error) &&
        event.room && event.room->host()) {
        // A file on its way to the server waits in the file cache under its transaction id.
        if (const std::optional<QString> txid = event.transactionId()) {
            RoomHost *host = event.room->host();
            // The thumbnail is looked up before the full file, so a thumbnail request can fall
            // back to the file, while a file request skips the first round. What is found is
            // returned without decryption; when nothing is found, the content's address is used
            // below.
            const std::array<bool, 2> kinds{true, false};
            for (const bool thumbnail : kinds) {
                if (thumbnail && !getThumbnail) {
                    continue;
                }
                std::optional<QByteArray> pending =
                    co_await host->cachedFile(pendingFileCacheUri(*txid, thumbnail));
                if (pending) {
                    co_return attachmentFile(std::move(*pending), nameOf(event, thumbnail),
                                             mimeTypeOf(event, thumbnail));
                }
            }
        }
    }
    std::optional<AttachmentSource> source;
    bool thumbnail = false;
    if (getThumbnail) {
        source = thumbnailSourceOf(event);
        // Records which source was taken, not which was asked for, so that the name and MIME type
        // at the end fit the bytes.
        thumbnail = source.has_value();
    }
    if (!source) {
        source = fileSourceOf(event);
    }
    const std::optional<MxcUri> uri = source ? MxcUri::parse(source->uri) : std::nullopt;
    if (!uri) {
        throw Exception(QStringLiteral("This event hasn't any attachment or thumbnail."));
    }
    // An encrypted file needs no encryption account of its own: its key is in the event.
    QPointer<Client> client(clientOf(event));
    const qint64 maxFileSize = client->database().maxFileSize();
    // A file without a stated size is neither looked up nor stored. As the size is only a claim,
    // the real count is tested again before storing: with a limit of 1000, a claim of 200 allows
    // the lookup, but a download of 5000 bytes is not kept.
    const bool cacheable = source->size && *source->size <= maxFileSize;
    const QString key = mediaCacheKey(*uri);

    // Captures this coroutine's locals by reference, which holds because each call is awaited
    // right here. Unencrypted bytes pass straight through; no value means the decryption failed,
    // while a malformed key map throws instead.
    const auto decrypt = [&](QByteArray bytes) -> QCoro::Task<std::optional<QByteArray>> {
        if (!source->file) {
            co_return bytes;
        }
        EncryptedFileBlob blob = blobOf(*source->file, std::move(bytes));
        if (!client) {
            throw Exception(QStringLiteral("The client has gone"));
        }
        // This shared pointer keeps the implementations alive through the wait even if the client
        // goes away meanwhile.
        const std::shared_ptr<NativeImplementations> native =
            client->options().nativeImplementations;
        if (native && native->computations().decryptFile) {
            co_return co_await native->decryptFile(std::move(blob));
        }
        // A client made without the encryption module's computations: the pool all the same.
        auto work = [blob = std::move(blob)] { return decryptFileBlob(blob); };
        co_return co_await QtConcurrent::run(std::move(work));
    };

    std::optional<QByteArray> plain;
    if (cacheable) {
        if (std::optional<QByteArray> cached =
                co_await MediaCache::getFile(client->database(), key)) {
            plain = co_await decrypt(std::move(*cached));
            if (!plain && client) {
                // Damaged on disk: it is not served again, the server's copy is asked for.
                co_await MediaCache::remove(client->database(), key);
            }
        }
    }
    // Reached after a cache miss, after a damaged cached copy and for files that are not
    // cacheable.
    if (!plain) {
        if (options.fromLocalStoreOnly) {
            throw Exception(QStringLiteral("Unable to download file from local store."));
        }
        if (!client) {
            throw Exception(QStringLiteral("The client has gone"));
        }
        QByteArray bytes;
        // The callback replaces the fetch together with its progress reports, which is why
        // getAttachment builds the progress function into its callback.
        if (options.downloadCallback) {
            bytes = co_await options.downloadCallback(*uri);
        } else {
            const std::function<void(qint64)> progress = options.onDownloadProgress;
            bytes = co_await fetchMedia(client.data(), *uri, std::nullopt, progress);
        }
        // The bytes are copied, not moved, because the downloaded form is what the cache stores
        // below. Storing waits for a successful decryption, so a download that fails it does not
        // enter the cache.
        plain = co_await decrypt(bytes);
        if (!plain) {
            throw Exception(QStringLiteral("Unable to decrypt file"));
        }
        if (cacheable && bytes.size() < maxFileSize && client) {
            co_await MediaCache::store(client->database(), key, bytes);
        }
    }
    co_return attachmentFile(std::move(*plain), nameOf(event, thumbnail),
                             mimeTypeOf(event, thumbnail));
}

QCoro::Task<QByteArray> downloadBridgedMedia(Client *client, MxcUri uri,
                                             std::function<void(qint64)> onProgress) {
    try {
        co_return co_await fetchMedia(client, std::move(uri), std::nullopt, std::move(onProgress));
    } catch (const MatrixException &e) {
        // Only a 404 becomes MediaNotFound, the one error on which getAttachment tries the full
        // file instead of a thumbnail; other failures pass through unchanged.
        if (e.statusCode() == 404) {
            throw MediaNotFound();
        }
        throw;
    }
}

QCoro::Task<MatrixFile> getAttachment(Event event, bool getThumbnail,
                                      std::function<void(qint64)> onDownloadProgress) {
    Client *client = clientOf(event);
    if (!isLinkedToTelegram(*event.room)) {
        AttachmentDownloadOptions options;
        options.onDownloadProgress = std::move(onDownloadProgress);
        co_return co_await downloadAndDecryptAttachment(std::move(event), getThumbnail,
                                                        std::move(options));
    }
    const std::optional<AttachmentSource> thumbnailSource =
        getThumbnail ? thumbnailSourceOf(event) : std::nullopt;
    const std::optional<AttachmentSource> source =
        thumbnailSource ? thumbnailSource : fileSourceOf(event);
    // With no address there is nothing to give the coordinator. The direct call can still serve a
    // file waiting to be sent, or else throws the fitting error.
    if (!source) {
        co_return co_await downloadAndDecryptAttachment(std::move(event), getThumbnail);
    }
    const bool thumbnail = thumbnailSource.has_value();
    QPointer<Client> guarded(client);
    // Holds its own copies of the event and the progress function and only a weak pointer to the
    // client, so it does not lean on this coroutine's locals.
    const auto shared = [guarded, event,
                         onDownloadProgress](bool wantThumbnail) -> QCoro::Task<QByteArray> {
        AttachmentDownloadOptions options;
        options.downloadCallback = [guarded, onDownloadProgress](MxcUri uri) {
            return downloadBridgedMedia(guarded.data(), std::move(uri), onDownloadProgress);
        };
        MatrixFile file =
            co_await downloadAndDecryptAttachment(event, wantThumbnail, std::move(options));
        // Only bytes pass through the coordinator; the name and MIME type are added afterwards
        // from the event.
        co_return std::move(file.bytes);
    };
    MediaDownloadCoordinator &coordinator = MediaDownloadCoordinator::of(*client);
    try {
        MediaDownloadCoordinator::Download download = [shared, thumbnail] {
            return shared(thumbnail);
        };
        QByteArray bytes = co_await coordinator.run(true, std::move(download), source->uri,
                                                    MediaResultKind::decrypted);
        co_return attachmentFile(std::move(bytes), nameOf(event, thumbnail),
                                 mimeTypeOf(event, thumbnail));
    } catch (const MediaNotFound &) {
        const std::optional<AttachmentSource> file = fileSourceOf(event);
        // The full file is tried only when a thumbnail was missing and the file lies at another
        // address; with the same address the retry would repeat the request that just failed.
        if (!thumbnail || !file || file->uri == source->uri || !guarded) {
            throw;
        }
    }
    // The retry stands after the handler because C++ does not allow co_await inside a catch block.
    // Control gets here only past the test above, so fileSourceOf has a value on the next line.
    MediaDownloadCoordinator::Download download = [shared] { return shared(false); };
    const QString fileUri = fileSourceOf(event)->uri;
    QByteArray bytes = co_await MediaDownloadCoordinator::of(*guarded).run(
        true, std::move(download), fileUri, MediaResultKind::decrypted);
    co_return attachmentFile(std::move(bytes), nameOf(event, false), mimeTypeOf(event, false));
}

// Asks about the full file's address, so a missing thumbnail alone does not count. An event
// without a client gives false here, where clientOf would throw.
bool isTelegramFileGone(const Event &event) {
    Client *client = event.room ? Client::of(*event.room) : nullptr;
    if (!client || !isTelegramChat(*event.room)) {
        return false;
    }
    const std::optional<AttachmentSource> file = fileSourceOf(event);
    return file && MediaDownloadCoordinator::of(*client).isMissing(file->uri);
}

// Both refusals come before the download, so nothing is fetched that could not be saved.
QCoro::Task<void> saveAttachment(Event event, QString path,
                                 std::function<void(std::optional<double>)> onProgress) {
    const std::optional<MessageAttachment> attachment = messageAttachmentOf(event);
    if (!attachment) {
        throw Exception(QStringLiteral("The message has no file to save"));
    }
    if (path.isEmpty()) {
        throw Exception(QStringLiteral("No file to save to"));
    }
    std::function<void(qint64)> received;
    // Without a positive size there is no fraction to report, and zero would be a divisor;
    // onProgress is then not called.
    if (onProgress && attachment->size && *attachment->size > 0) {
        const qint64 size = *attachment->size;
        received = [onProgress, size](qint64 bytes) {
            // 750 of 1000 bytes reports 0.75. The stated size may be too small, so 1200 of 1000 is
            // capped at 1.0.
            onProgress(std::min(1.0, double(bytes) / double(size)));
        };
    }
    const MatrixFile file = co_await getAttachment(std::move(event), false, std::move(received));
    // The write runs in the thread pool so that a slow disk does not block the calling thread; its
    // failure comes back as text and is thrown here.
    auto write = [bytes = file.bytes, path] { return writeFile(bytes, path); };
    const QString failure = co_await QtConcurrent::run(std::move(write));
    if (!failure.isEmpty()) {
        throw Exception(failure);
    }
}

} // namespace zv
