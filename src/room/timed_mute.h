#pragma once

#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <optional>

namespace zv {

class Room;

// The room account data that holds the end of a timed mute: {"until": ms since 1970 UTC};
// an empty content means no timed mute.
inline const QString muteUntilType = QStringLiteral("com.zavivari.mute_until");

// The end of the room's timed mute (whole ms since 1970 UTC, from 0 to 8.64e15); none without
// one, or when the stored value is no number in that range.
std::optional<qint64> muteUntil(const Room &room);
// Stores the end and applies it to the room at once, before sync brings it back.
QCoro::Task<void> setMuteUntil(Room &room, qint64 untilMs);
// Stores the empty content when the room has an end of mute; nothing otherwise.
QCoro::Task<void> clearMuteUntil(Room &room);

// Mutes the room down to mentions; with a duration until the account's clock plus it (in UTC
// milliseconds, whatever the local time zone), without one until the user unmutes.
QCoro::Task<void> muteRoomFor(Room &room, std::optional<std::chrono::milliseconds> duration);
// Notifies again and drops a leftover end of mute.
QCoro::Task<void> unmuteRoom(Room &room);

} // namespace zv
