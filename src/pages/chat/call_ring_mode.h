#pragma once

#include <QString>

#include <optional>

namespace zv {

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

} // namespace zv
