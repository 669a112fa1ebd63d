// The stored members of a room.

#include "client/client_database.h"
#include "room/room.h"

namespace zv {

QCoro::Task<QList<RoomMember>> ClientDatabase::getRoomMembers(Room *room) {
    const QStringList allKeys = co_await roomMembersBox().getAllKeys();
    QStringList keys;
    for (const QString &key : allKeys) {
        if (key.section(QLatin1Char('|'), 0, 0) == room->id) {
            keys.append(key);
        }
    }
    const QList<std::optional<QJsonObject>> values = co_await roomMembersBox().getAll(keys);
    QList<RoomMember> members;
    for (const std::optional<QJsonObject> &value : values) {
        if (value) {
            members.append(RoomMember::fromEvent(Event::fromJson(copyJsonMap(*value), room)));
        }
    }
    co_return members;
}

} // namespace zv
