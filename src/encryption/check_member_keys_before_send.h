#pragma once

#include <qcorotask.h>

#include <memory>

namespace zv {

class Room;

// Before the user sends into an encrypted room: every other member's master cross-signing
// key that is known, not verified and not yet trusted on first use is trusted on first use
// now and stored, so that a later change of that identity can be shown. Always answers true;
// a room that is not encrypted, or a client without encryption, is left alone.
QCoro::Task<bool> checkMemberKeysBeforeSend(std::shared_ptr<Room> room);

// checkMemberKeysBeforeSend for a message the user sends from the composer (a text, a voice
// message): a failure is logged and answers false, and then nothing is to be sent.
QCoro::Task<bool> pinUnverifiedIdentitiesBeforeSend(std::shared_ptr<Room> room);

} // namespace zv
