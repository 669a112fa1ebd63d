#pragma once

#include <QString>

namespace zv {

class Client;
class Room;

// The event id of the room's "m.fully_read" account data, "" when there is none.
QString fullyReadEventId(const Room &room);
// The room's last event is something the own user has not read yet.
bool lastEventIsUnreadForMe(const Room &room);
// Someone other than this device takes part in a call of the room.
bool hasActiveCallMembership(const Room &room, const Client *client);

} // namespace zv
