#include "api/exception.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "room/event.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_store.h"
#include "room/send_event_options.h"

#include <QPointer>

namespace zv {

namespace {

bool isFileMessage(const Event &event) {
    static const QStringList fileTypes{msgType::image, msgType::video, msgType::audio,
                                       msgType::file};
    return event.type == eventType::roomMessage && fileTypes.contains(event.messageType());
}

const QString noLongerCached =
    QStringLiteral("Can not try to send again. File is no longer cached.");

std::optional<int> intIn(const QJsonObject &object, const QString &key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    return value.toInt();
}

// info.mimetype, else the mimetype of an encrypted file's record, lower-cased.
QString attachmentMimeTypeOf(const Event &event) {
    QString type = event.content.value(QStringLiteral("info"))
                       .toObject()
                       .value(QStringLiteral("mimetype"))
                       .toString();
    if (type.isEmpty()) {
        type = event.content.value(QStringLiteral("file"))
                   .toObject()
                   .value(QStringLiteral("mimetype"))
                   .toString();
    }
    return type.toLower();
}

// A file message whose upload went through carries the file's address.
bool isUploaded(const Event &event) {
    return event.content.value(QStringLiteral("url")).isString() ||
           event.content.value(QStringLiteral("file")).isObject();
}

QCoro::Task<bool> keepsSendFile(const Event &event) {
    const std::optional<QString> txid = event.transactionId();
    if (!txid || !event.room || !event.room->host()) {
        co_return false;
    }
    const std::optional<QByteArray> bytes =
        co_await event.room->host()->cachedFile(pendingFileCacheUri(*txid));
    co_return bytes.has_value();
}

// The addresses a failed send's uploads went to: those copies lie in the file cache too.
QStringList uploadedUris(const Event &event) {
    QStringList uris;
    const QJsonObject info = event.content.value(QStringLiteral("info")).toObject();
    const QJsonValue file = event.content.value(QStringLiteral("file"));
    uris.append(file.isObject() ? file.toObject().value(QStringLiteral("url")).toString()
                                : event.content.value(QStringLiteral("url")).toString());
    const QJsonValue thumbnail = info.value(QStringLiteral("thumbnail_file"));
    uris.append(thumbnail.isObject() ? thumbnail.toObject().value(QStringLiteral("url")).toString()
                                     : info.value(QStringLiteral("thumbnail_url")).toString());
    uris.removeAll(QString());
    return uris;
}

SyncUpdate cancelMarkerUpdate(const QString &roomId, const Event &cancelled, QDateTime now) {
    const QJsonObject content{{QStringLiteral("redacts"), cancelled.eventId}};
    TimelineUpdate timeline;
    timeline.events =
        QList<MatrixEvent>{MatrixEvent(eventType::roomRedaction, content, cancelled.sender,
                                       cancelled.eventId + QStringLiteral("_cancel_send"), now,
                                       std::nullopt, roomId, std::nullopt, cancelled.eventId)};
    JoinedRoomUpdate joined;
    joined.timeline = timeline;
    RoomsUpdate rooms;
    rooms.join = QMap<QString, JoinedRoomUpdate>{{roomId, joined}};
    SyncUpdate update;
    update.nextBatch = QString();
    update.rooms = rooms;
    return update;
}

} // namespace

namespace {

// A file is sent again from the file cache through the whole file send, under its old
// transaction id and with the parameters its echo kept.
QCoro::Task<std::optional<QString>> resendFile(Event event, std::optional<QString> txid) {
    const std::shared_ptr<Room> room = event.room->shared_from_this();
    std::optional<MatrixFile> file = co_await event.cachedSendFile();
    if (!file) {
        throw Exception(noLongerCached);
    }
    SendFileOptions options;
    options.thumbnail = co_await event.cachedSendFile(true);
    const QJsonObject unsignedData = event.unsignedData.value_or(QJsonObject());
    const QString replyTo = unsignedData.value(QStringLiteral("in_reply_to")).toString();
    if (!replyTo.isEmpty()) {
        // A reply whose target is gone goes out as a plain message.
        try {
            options.inReplyTo = co_await room->getEventById(replyTo);
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Reply target of a resend not found"), e);
        }
    }
    const QJsonValue edit = unsignedData.value(QStringLiteral("edit_event_id"));
    if (edit.isString()) {
        options.editEventId = edit.toString();
    }
    options.shrinkImageMaxDimension =
        intIn(unsignedData, QStringLiteral("shrink_image_max_dimension"));
    options.extraContent = unsignedData.value(QStringLiteral("extra_content")).toObject();
    options.txid = txid ? txid : event.transactionId();
    co_return co_await room->sendFileEvent(std::move(*file), std::move(options));
}

} // namespace

QCoro::Task<std::optional<MatrixFile>> Event::cachedSendFile(bool thumbnail) const {
    const Event event = *this;
    const std::optional<QString> txid = event.transactionId();
    QString filename = event.content.value(QStringLiteral("filename")).toString();
    if (filename.isEmpty()) {
        filename = event.content.value(QStringLiteral("body")).toString();
    }
    if (!txid || !event.room || !event.room->host()) {
        co_return std::nullopt;
    }
    const QPointer<RoomHost> host(event.room->host());
    std::optional<QByteArray> bytes =
        co_await host->cachedFile(pendingFileCacheUri(*txid, thumbnail));
    const QJsonObject info = event.content.value(QStringLiteral("info")).toObject();
    if (thumbnail) {
        if (!bytes) {
            co_return std::nullopt;
        }
        const QJsonObject thumbnailInfo = info.value(QStringLiteral("thumbnail_info")).toObject();
        const QString mimeType = thumbnailInfo.value(QStringLiteral("mimetype")).toString();
        const QString extension = preferredExtension(mimeType);
        QString name = filename + QStringLiteral(".thumbnail");
        if (!extension.isEmpty()) {
            name += QLatin1Char('.') + extension;
        }
        MatrixFile image =
            MatrixFile::ofKind(MatrixFile::Kind::image, std::move(*bytes), name, mimeType);
        image.width = intIn(thumbnailInfo, QStringLiteral("w"));
        image.height = intIn(thumbnailInfo, QStringLiteral("h"));
        if (thumbnailInfo.value(blurhashKey).isString()) {
            image.blurhash = thumbnailInfo.value(blurhashKey).toString();
        }
        co_return image;
    }
    if (!bytes) {
        if (host) {
            co_await event.cancelSend();
        }
        throw Exception(noLongerCached);
    }
    const QString type = event.messageType();
    MatrixFile::Kind kind = MatrixFile::Kind::file;
    if (type == msgType::image) {
        kind = MatrixFile::Kind::image;
    } else if (type == msgType::video) {
        kind = MatrixFile::Kind::video;
    } else if (type == msgType::audio) {
        kind = MatrixFile::Kind::audio;
    }
    MatrixFile file =
        kind == MatrixFile::Kind::file
            ? MatrixFile::create(std::move(*bytes), filename, attachmentMimeTypeOf(event))
            : MatrixFile::ofKind(kind, std::move(*bytes), filename, attachmentMimeTypeOf(event));
    if (kind == MatrixFile::Kind::image || kind == MatrixFile::Kind::video) {
        file.width = intIn(info, QStringLiteral("w"));
        file.height = intIn(info, QStringLiteral("h"));
    }
    if (kind == MatrixFile::Kind::video || kind == MatrixFile::Kind::audio) {
        const QJsonValue duration = info.value(QStringLiteral("duration"));
        if (duration.isDouble()) {
            file.duration = qint64(duration.toDouble());
        }
    }
    if (kind == MatrixFile::Kind::image && info.value(blurhashKey).isString()) {
        file.blurhash = info.value(blurhashKey).toString();
    }
    co_return file;
}

QCoro::Task<std::optional<QString>> Event::resend(std::optional<QString> txid) const {
    const Event event = *this;
    if (event.status != EventStatus::error) {
        co_return std::nullopt;
    }
    if (!event.room) {
        throw Exception(QStringLiteral("An event without a room cannot be sent again"));
    }
    const std::shared_ptr<Room> room = event.room->shared_from_this();
    if (isFileMessage(event)) {
        // A file whose upload went through but whose copy is gone (swept from the cache) can
        // still go out as the message that names the upload.
        const bool kept = co_await keepsSendFile(event);
        if (kept || !isUploaded(event)) {
            co_return co_await resendFile(event, std::move(txid));
        }
    }
    SendEventOptions options;
    options.type = event.type;
    options.txid = txid ? txid : event.transactionId();
    if (!options.txid) {
        options.txid = event.eventId;
    }
    // The stored content already holds its reply fallback and relations.
    co_return co_await room->sendEvent(event.content, std::move(options));
}

QCoro::Task<void> Event::cancelSend() const {
    const Event event = *this;
    if (isSent(event.status)) {
        throw Exception(QStringLiteral("Can only delete events which are not sent yet!"));
    }
    if (!event.room || !event.room->host()) {
        throw Exception(QStringLiteral("An event without a room cannot be deleted"));
    }
    const std::shared_ptr<Room> room = event.room->shared_from_this();
    const QPointer<RoomHost> host(room->host());
    // A local echo is stored and followed under its transaction id.
    const QString key = event.transactionId().value_or(event.eventId);
    co_await host->roomStore().removeEvent(key, room->id());
    if (!host) {
        co_return;
    }
    if (isFileMessage(event)) {
        // The file waited in clear, even for an encrypted room; nothing is to send it again.
        QStringList files{pendingFileCacheUri(key), pendingFileCacheUri(key, true)};
        files.append(uploadedUris(event));
        for (const QString &file : std::as_const(files)) {
            co_await host->deleteCachedFile(file);
            if (!host) {
                co_return;
            }
        }
    }
    // Open timelines drop the event before the marker reaches them, so that none shows it
    // redacted meanwhile.
    host->onSendCancelled.add(key);
    if (room->lastEvent() && room->lastEvent()->eventId == event.eventId) {
        co_await room->applySyntheticSyncUpdate(
            cancelMarkerUpdate(room->id(), event, host->clock().now()));
    }
}

} // namespace zv
