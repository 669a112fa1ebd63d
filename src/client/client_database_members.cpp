// The stored members of a room.

#include "client/client_database.h"
#include "room/room.h"

namespace zv {

QCoro::Task<QList<RoomMember>> ClientDatabase::getRoomMembers(Room *room) {
    const QStringList allKeys = co_await roomMembersBox().getAllKeys();
    QStringList keys;
    for (const QString &key : allKeys) {
        if (key.section(QLatin1Char('|'), 0, 0) == room->id()) {
            keys.append(key);
        }
    }
    const QString what = QStringLiteral("member");
    const QList<std::optional<QJsonObject>> values =
        co_await roomMembersBox().getAll(keys, skipUnreadable(what));
    QList<RoomMember> members;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values[i]) {
            continue;
        }
        try {
            members.append(RoomMember::fromEvent(Event::fromJson(copyJsonMap(*values[i]), room)));
        } catch (const std::exception &e) {
            warnUnreadable(what, keys[i], e);
        }
    }
    co_return members;
}

} // namespace zv
