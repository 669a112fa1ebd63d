#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

namespace zv {

class Client;
class Room;
class RoomMember;

// The "replacement_room" of the room's "m.room.tombstone", "" without one (or when not text).
QString replacementRoomId(const Room &room);
// The servers to join the replacement room through: those of the members, lowest power level
// first, each once, at most ten.
QStringList replacementRoomVia(const Room &room, const QList<RoomMember> &members);
// Joins the room's replacement through its members' servers and answers its id once sync
// knows it as joined.
QCoro::Task<QString> joinReplacementRoom(Client &client, Room &room);

} // namespace zv
