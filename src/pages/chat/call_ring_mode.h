#pragma once

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;
class Room;

// How a call starts: without ringing, or ringing the room's members.
enum class CallRingMode { quiet, ringEveryone };

// The ring choice made for a room's call, kept for the call page, which takes it once.
void storeCallRingMode(const QString &roomId, CallRingMode mode);
std::optional<CallRingMode> takeCallRingMode(const QString &roomId);

// At most this many people are rung at once: a larger group can only start quietly.
inline constexpr int maxRungPeople = 50;

// The ring chooser's "Ring everyone" row for this many people to ring: its second line ("Ring
// 1 person", "Ring 12 people", "More than 50 people to ring") and whether it can be chosen.
struct RingEveryoneChoice {
    QString detail;
    bool enabled = false;
    bool operator==(const RingEveryoneChoice &) const = default;
};
RingEveryoneChoice ringEveryoneChoice(int people);

// Whom a call started in the room would ring, for the question whether to: the joined members
// other than the user who are people (bots and bridged users are never rung). 0, without
// asking the server, in a direct chat or while a call runs in the room (the user joins it).
// Throws when the members cannot be loaded.
QCoro::Task<int> peopleToRingIn(std::shared_ptr<Room> room, const Client *client);

} // namespace zv
