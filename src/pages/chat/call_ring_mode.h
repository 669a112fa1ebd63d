#pragma once

#include <QString>

#include <optional>

namespace zv {

// How a call starts: without ringing, or ringing the room's members.
enum class CallRingMode { quiet, ringEveryone };

// The ring choice made for a room's call, kept for the call page, which takes it once.
void storeCallRingMode(const QString &roomId, CallRingMode mode);
std::optional<CallRingMode> takeCallRingMode(const QString &roomId);

} // namespace zv
