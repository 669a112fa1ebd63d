#pragma once

namespace zv {

class Room;

// What a chat's unread badge shows, in the chat list's rows and in the go-to-chat switcher's:
// the notification count in a pill; for a chat unread without a count (marked unread, or a
// last event the user has not read) a dot; nothing for a chat with nothing unread. A chat
// that does not notify shows its badge in the muted colour, beside its muted mark.
struct ChatUnreadBadge {
    int count = 0;
    bool dot = false;
    bool muted = false;

    bool shown() const { return count > 0 || dot; }
    bool operator==(const ChatUnreadBadge &) const = default;
};

ChatUnreadBadge chatUnreadBadgeOf(const Room &room);

} // namespace zv
