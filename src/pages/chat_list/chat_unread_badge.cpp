#include "pages/chat_list/chat_unread_badge.h"

#include "pages/chat_list/chat_context_menu.h"
#include "room/room.h"

#include <algorithm>

namespace zv {

ChatUnreadBadge chatUnreadBadgeOf(const Room &room) {
    ChatUnreadBadge badge;
    badge.count = std::max(0, room.notificationCount());
    badge.dot = badge.count == 0 && chatCountsAsUnread(room);
    badge.muted = room.pushRuleState() != PushRuleState::notify;
    return badge;
}

} // namespace zv
