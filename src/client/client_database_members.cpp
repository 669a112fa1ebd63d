// The stored members of a room.

#include "client/client_database.h"
#include "room/room.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace zv {

namespace {

// The stored members of each room, as far as the completeness of a member list needs them.
// Runs on the database thread, in one pass over the table (one statement is quicker than a
// range read per room for the hundreds of rooms asked at once); only the records of the rooms
// asked for are parsed, there, so no whole record comes to the UI thread. A record that does
// not read is left out, as a read of the whole record would leave it.
QList<QList<StoredMembership>> readMemberships(SqliteConnection &connection, const QString &table,
                                               const QStringList &roomIds) {
    QHash<QString, qsizetype> placeOf;
    for (qsizetype i = 0; i < roomIds.size(); ++i) {
        placeOf.insert(roomIds[i], i);
    }
    QList<QList<StoredMembership>> memberships(roomIds.size());
    // One pass over the keys; only the records of the rooms asked for are read. A record comes
    // as its UTF-8 bytes, which the JSON reader takes as they are (no text made of it first).
    // A text record is no blob in the table: the cast gives its bytes and leaves others out.
    const QString query =
        QStringLiteral("SELECT k, CAST(v AS BLOB) FROM %1 WHERE typeof(v) = 'text'").arg(table);
    for (const SqlRow &row : connection.query(query)) {
        if (row.size() < 2 || row[1].metaType().id() != QMetaType::QByteArray) {
            continue;
        }
        const QString key = row[0].toString();
        const qsizetype bar = key.indexOf(QLatin1Char('|'));
        const auto place = bar < 0 ? placeOf.constEnd() : placeOf.constFind(key.left(bar));
        if (place == placeOf.constEnd()) {
            continue;
        }
        const QJsonDocument document = QJsonDocument::fromJson(row[1].toByteArray());
        if (!document.isObject()) {
            continue;
        }
        const QJsonObject record = document.object();
        const QJsonValue stateKey = record.value(QStringLiteral("state_key"));
        StoredMembership member;
        member.userId = stateKey.isString() ? stateKey.toString()
                                            : QString::fromLatin1(RoomMember::unknownUserId);
        // What a member event's reader makes of it: a text it does not know, or none, is a
        // join.
        member.membership = membershipFromText(record.value(QStringLiteral("content"))
                                                   .toObject()
                                                   .value(QStringLiteral("membership"))
                                                   .toString())
                                .value_or(Membership::join);
        memberships[*place].append(std::move(member));
    }
    return memberships;
}

} // namespace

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

QCoro::Task<QList<QList<StoredMembership>>>
ClientDatabase::getMembershipsOfRooms(QList<Room *> rooms) {
    QStringList roomIds;
    roomIds.reserve(rooms.size());
    for (const Room *room : std::as_const(rooms)) {
        roomIds.append(room->id());
    }
    if (roomIds.isEmpty()) {
        co_return QList<QList<StoredMembership>>();
    }
    collection().ensureOpen();
    // Committed rows only, as the table holds them; the box's cache is left alone.
    auto read = [roomIds, table = roomMembersBox().name()](SqliteConnection &connection) {
        return readMemberships(connection, table, roomIds);
    };
    co_return co_await collection().database().run(std::move(read));
}

} // namespace zv
