// Asking other devices for the room key of a message this device could not decrypt.

#include "api/exception.h"
#include "api/matrix_names.h"
#include "room/room.h"
#include "room/room_host.h"

namespace zv {

// Without a client or encryption the request is dropped silently. The caller gets no error and
// cannot tell this from a request that was made.
QCoro::Task<void> Room::requestSessionKey(QString sessionId, QString senderKey) {
    if (!host_ || !host_->encryptionEnabled()) {
        co_return;
    }
    const std::shared_ptr<Room> keepAlive = host_->getRoomById(id_);
    co_await host_->requestSessionKey(id_, std::move(sessionId), std::move(senderKey));
}

QCoro::Task<void> Event::requestKey() const {
    // The flag must be the JSON value true; a missing one or the text "true" makes the event not
    // requestable. These checks come before the one for the room, so an unsuitable event throws
    // even when it belongs to none.
    if (type != eventType::roomEncrypted || messageType() != msgType::badEncrypted ||
        content.value(QStringLiteral("can_request_session")) != QJsonValue(true)) {
        throw Exception(QStringLiteral("Session key not requestable"));
    }
    const QJsonValue sessionId = content.value(QStringLiteral("session_id"));
    const QJsonValue senderKey = content.value(QStringLiteral("sender_key"));
    if (!sessionId.isString() || !senderKey.isString()) {
        throw Exception(QStringLiteral("Unknown session_id or sender_key"));
    }
    if (!room) {
        co_return;
    }
    co_await room->requestSessionKey(sessionId.toString(), senderKey.toString());
}

} // namespace zv
