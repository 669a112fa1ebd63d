// Direct chats from the "m.direct" account data.

#include "api/format_exception.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"

#include <QJsonArray>

namespace zv {

// Maps each key of the account data to its room ids. Without that data the map is empty. A key
// whose value is not an array gets an empty list, while a single non-text element throws, so the
// caller gets no map at all.
QMap<QString, QStringList> Client::directChats() const {
    QMap<QString, QStringList> result;
    const auto data = accountData_.constFind(eventType::direct);
    if (data == accountData_.constEnd()) {
        return result;
    }
    for (auto entry = data->content.constBegin(); entry != data->content.constEnd(); ++entry) {
        QStringList roomIds;
        if (entry->isArray()) {
            for (const QJsonValue &roomId : entry->toArray()) {
                if (!roomId.isString()) {
                    throw FormatException(QStringLiteral("m.direct: the rooms of ") + entry.key() +
                                          QStringLiteral(" are not all texts"));
                }
                roomIds.append(roomId.toString());
            }
        }
        result.insert(entry.key(), roomIds);
    }
    return result;
}

// Joined rooms listed for the user come first, and an invite is considered only when there are
// none. The exception of directChats() passes through.
std::optional<QString> Client::findDirectChatRoom(const QString &userId) const {
    const QStringList roomIds = directChats().value(userId);
    std::shared_ptr<Room> latest;
    qint64 latestMs = 0;
    for (const QString &roomId : roomIds) {
        const std::shared_ptr<Room> room = getRoomById(roomId);
        if (!room || room->membership() != Membership::join) {
            continue;
        }
        const qint64 ms =
            room->lastEvent() ? room->lastEvent()->originServerTs.toMSecsSinceEpoch() : 0;
        // The first joined room is taken even with time 0. For times 0, 500 and 500 the second
        // room wins, because a tie keeps the earlier one.
        if (!latest || ms > latestMs) {
            latest = room;
            latestMs = ms;
        }
    }
    if (latest) {
        return latest->id();
    }
    if (!userId_) {
        return std::nullopt;
    }
    for (const std::shared_ptr<Room> &room : rooms) {
        if (room->membership() != Membership::invite) {
            continue;
        }
        // The invite must have been sent by this very user and carry a boolean true; a text "true"
        // does not match.
        const RoomEvent *own = room->stateEvent(eventType::roomMember, *userId_);
        if (own && own->sender() == userId &&
            own->content().value(QStringLiteral("is_direct")) == QJsonValue(true)) {
            return room->id();
        }
    }
    return std::nullopt;
}

} // namespace zv
