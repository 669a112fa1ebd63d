#include "pages/chat_details/chat_details_entry.h"

#include "api/matrix_names.h"
#include "room/room.h"

namespace zv {

std::optional<QString> chatDetailsPartnerOf(Room &room) {
    if (room.tags().contains(roomTag::savedMessages)) {
        return std::nullopt;
    }
    return room.directChatPartnerId();
}

} // namespace zv
