#pragma once

#include "client/cached_presence.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zv {

// What the line under the chat's name is made from.
struct ChatHeaderFacts {
    // Who types now, as the typing line says it; "" while nobody does.
    QString typingText;
    // A direct chat, with the partner's presence when it is known.
    bool direct = false;
    std::optional<CachedPresence> partnerPresence;
    // A group: joined and invited members, and how many of them (the user aside) are online.
    int memberCount = 0;
    int onlineCount = 0;
    QDateTime now;
};

struct ChatHeaderSubtitle {
    QString text;
    // Somebody types, or the partner is online: drawn in the accent colour.
    bool active = false;
    bool operator==(const ChatHeaderSubtitle &) const = default;
};

// Who is typing; else the partner's presence in a direct chat; else the member counts.
ChatHeaderSubtitle chatHeaderSubtitle(const ChatHeaderFacts &facts);

// The presence counts as online: currently active, or online.
bool isOnlinePresence(const CachedPresence &presence);

// A person's one-line presence under their name: "Online", else "Last active: " and the
// time when it is known, else "".
QString presenceLine(const std::optional<CachedPresence> &presence, const QDateTime &now);

} // namespace zv
