#pragma once

#include <QString>

#include <optional>

namespace zv {

class Room;

// Whose profile a chat's information page shows: the partner of a direct chat (never of the
// Saved Messages room); none for every other room, whose own page it is.
std::optional<QString> chatDetailsPartnerOf(Room &room);

} // namespace zv
