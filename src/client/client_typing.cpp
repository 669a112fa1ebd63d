#include "client/client.h"
#include "room/room.h"

namespace zv {

QCoro::Task<void> Client::setTyping(QString userId, QString roomId, bool isTyping,
                                    std::optional<qint64> timeout) {
    co_await MatrixApi::setTyping(userId, roomId, isTyping, timeout);
    if (!isTyping || !encryptionEnabled()) {
        co_return;
    }
    const std::shared_ptr<Room> room = getRoomById(roomId);
    if (room && room->encryptionAlgorithm()) {
        // Typing announces a message: have its session ready before it is sent.
        runDetached(encryption()->prepareOutboundGroupSession(roomId));
    }
}

} // namespace zv
