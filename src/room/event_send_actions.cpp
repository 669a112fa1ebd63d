#include "api/exception.h"
#include "api/matrix_names.h"
#include "room/event.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_store.h"

#include <QPointer>

namespace zv {

namespace {

bool isFileMessage(const Event &event) {
    static const QStringList fileTypes{msgType::image, msgType::video, msgType::audio,
                                       msgType::file};
    return event.type == eventType::roomMessage && fileTypes.contains(event.messageType());
}

// A file message whose upload went through carries the file's address.
bool isUploaded(const Event &event) {
    return event.content.value(QStringLiteral("url")).isString() ||
           event.content.value(QStringLiteral("file")).isObject();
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

QCoro::Task<std::optional<QString>> Event::resend(std::optional<QString> txid) const {
    const Event event = *this;
    if (event.status != EventStatus::error) {
        co_return std::nullopt;
    }
    if (!event.room) {
        throw Exception(QStringLiteral("An event without a room cannot be sent again"));
    }
    const std::shared_ptr<Room> room = event.room->shared_from_this();
    if (isFileMessage(event) && !isUploaded(event)) {
        // The file itself never reached the server and no copy of it is kept to send again.
        co_await event.cancelSend();
        throw Exception(QStringLiteral("Can not try to send again. File is no longer cached."));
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
    // Open timelines drop the event before the marker reaches them, so that none shows it
    // redacted meanwhile.
    host->onSendCancelled.add(key);
    if (room->lastEvent() && room->lastEvent()->eventId == event.eventId) {
        co_await room->applySyntheticSyncUpdate(
            cancelMarkerUpdate(room->id(), event, host->clock().now()));
    }
}

} // namespace zv
