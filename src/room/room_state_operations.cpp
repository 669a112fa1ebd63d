// Room operations the chat list and chat page call on their own: marked unread, read
// markers and single events.

#include "api/exception.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_store.h"

#include <QPointer>

namespace zv {

namespace {

// Wraps one account data event as if a sync had brought it, so that local changes take the same
// path as those from the server.
SyncUpdate accountDataUpdate(const QString &roomId, const BasicEvent &event) {
    JoinedRoomUpdate joined;
    joined.accountData = QList<BasicEvent>{event};
    RoomsUpdate rooms;
    rooms.join = QMap<QString, JoinedRoomUpdate>{{roomId, joined}};
    SyncUpdate update;
    update.nextBatch = QString();
    update.rooms = rooms;
    return update;
}

} // namespace

// Changes the local state first and then tells the server, putting the old value back if the
// request fails. Asking for the state the room already has does nothing, even in a room that is
// not joined, where a real change throws.
QCoro::Task<void> Room::setMarkedUnread(bool unread) {
    const bool wasUnread = isMarkedUnread();
    if (unread == wasUnread) {
        co_return;
    }
    if (membership_ != Membership::join) {
        throw Exception(QStringLiteral("Can not markUnread on a room with membership Membership.") +
                        toText(membership_));
    }
    if (!host_ || !host_->userID()) {
        throw Exception(QStringLiteral("Can not markUnread without a signed-in user"));
    }
    const QPointer<RoomHost> owner(host_);
    const QString roomId = id_;
    const QString userId = *host_->userID();
    // What the room showed before, so that a refusal can put it back.
    const BasicEvent previous =
        roomAccountData_.contains(eventType::markedUnread)
            ? roomAccountData_.value(eventType::markedUnread)
            : BasicEvent(eventType::markedUnread,
                         QJsonObject{{QStringLiteral("unread"), wasUnread}});
    const QJsonObject content{{QStringLiteral("unread"), unread}};
    co_await applySyntheticSyncUpdate(
        accountDataUpdate(roomId, BasicEvent(eventType::markedUnread, content)));
    // Held until after the handler, since the rollback has to wait and co_await is not allowed
    // inside a catch block.
    std::exception_ptr failure;
    try {
        co_await owner->api().setRoomAccountData(userId, roomId, eventType::markedUnread, content);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    // No sync brings the server's unchanged value back, so the local change would stay.
    Logger::instance().warning(QStringLiteral("Unable to change marked unread of room ") + roomId,
                               failure);
    if (owner) {
        // The room is looked up again by its id, as it may have left the client's list during the
        // request. Without it there is nothing to put back, but the failure is still thrown.
        if (const std::shared_ptr<Room> room = owner->getRoomById(roomId)) {
            co_await room->applySyntheticSyncUpdate(accountDataUpdate(roomId, previous));
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> Room::setReadMarker(QString fullyReadEventId, QString readEventId,
                                      std::optional<bool> publicReceipt,
                                      std::optional<AbortTrigger> abort) {
    // An unset publicReceipt counts as true. With false this argument stays empty, while
    // readEventId itself is still passed on.
    const std::optional<QString> read =
        publicReceipt.value_or(true) ? std::optional(readEventId) : std::nullopt;
    if (!host_) {
        throw Exception(QStringLiteral("Can not set read markers without a client"));
    }
    co_await host_->api().setReadMarker(id_, fullyReadEventId, readEventId, read, std::move(abort));
}

// Asks the store first and the server only when the store has nothing. An event the server does
// not know gives nullopt, like a client that went meanwhile; other server errors reach the caller.
QCoro::Task<std::optional<Event>> Room::getEventById(QString eventId) {
    if (!host_) {
        co_return std::nullopt;
    }
    const QPointer<RoomHost> owner(host_);
    const std::shared_ptr<Room> keepAlive = host_->getRoomById(id_);
    if (std::optional<Event> stored = co_await host_->roomStore().getEventById(eventId, this)) {
        co_return stored;
    }
    if (!owner) {
        co_return std::nullopt;
    }
    std::optional<MatrixEvent> fetched;
    try {
        fetched = co_await owner->api().getOneRoomEvent(id_, eventId);
    } catch (const MatrixException &e) {
        if (e.error() != MatrixError::M_NOT_FOUND) {
            throw;
        }
    }
    if (!fetched || !owner) {
        co_return std::nullopt;
    }
    Event event = Event::fromMatrixEvent(*fetched, this);
    // Without encryption on this device the event is returned still encrypted, not withheld.
    if (event.type == eventType::roomEncrypted && owner->encryptionEnabled()) {
        co_return co_await owner->decryptRoomEvent(std::move(event));
    }
    co_return event;
}

} // namespace zv
