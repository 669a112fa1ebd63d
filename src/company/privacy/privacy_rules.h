#pragma once

#include <QString>

#include <optional>

namespace zv {

class Client;
class Room;

// The partner of a direct chat with a colleague person: none for the Saved Messages room, a
// service room, a chat bridged to another system, or a partner who is no colleague person.
std::optional<QString> directChatPersonOf(Room &room);

// Someone the privacy audience "contacts" lets through: a person of the contact book, or the
// company owner (the creator of the announcements room) or a moderator there (power level 50
// or more).
bool isAllowedContact(const Client &client, const QString &userId);

// A direct chat from a colleague whom the user's "contacts only" audience of messages keeps
// out: hidden, uncounted and silent until the user has written in it on any device. The
// room's last event is noted first, so a chat the user just wrote in shows at once.
bool isHiddenByPrivacy(Room &room);
// The same for the lists that hold rooms as constant: the rule changes only the account's
// history of written chats, never the room.
bool isHiddenByPrivacyOf(const Room &room);

} // namespace zv
