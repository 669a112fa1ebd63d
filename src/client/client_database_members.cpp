// The stored members of a room.

#include "client/client_database.h"
#include "room/room.h"

namespace zv {

QCoro::Task<QList<RoomMember>> ClientDatabase::getRoomMembers(Room *room) {
    const QStringList allKeys = co_await roomMembersBox().getAllKeys();
    // Every room's members share the box: a prefix test per key, with nothing copied.
    const QString prefix = room->id() + QLatin1Char('|');
    QStringList keys;
    for (const QString &key : allKeys) {
        if (key.startsWith(prefix)) {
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

QCoro::Task<QList<QList<RoomMember>>> ClientDatabase::getMembersOfRooms(QList<Room *> rooms) {
    QHash<QString, qsizetype> placeOf;
    for (qsizetype i = 0; i < rooms.size(); ++i) {
        placeOf.insert(rooms[i]->id(), i);
    }
    const QStringList allKeys = co_await roomMembersBox().getAllKeys();
    QStringList keys;
    QList<qsizetype> places;
    for (const QString &key : allKeys) {
        const qsizetype bar = key.indexOf(QLatin1Char('|'));
        if (bar < 0) {
            continue;
        }
        const auto place = placeOf.constFind(QStringView(key).left(bar).toString());
        if (place != placeOf.constEnd()) {
            keys.append(key);
            places.append(*place);
        }
    }
    const QString what = QStringLiteral("member");
    const QList<std::optional<QJsonObject>> values =
        co_await roomMembersBox().getAll(keys, skipUnreadable(what));
    QList<QList<RoomMember>> members(rooms.size());
    for (qsizetype i = 0; i < values.size() && i < keys.size(); ++i) {
        if (!values[i]) {
            continue;
        }
        Room *room = rooms[places[i]];
        try {
            members[places[i]].append(
                RoomMember::fromEvent(Event::fromJson(copyJsonMap(*values[i]), room)));
        } catch (const std::exception &e) {
            warnUnreadable(what, keys[i], e);
        }
    }
    co_return members;
}

} // namespace zv
