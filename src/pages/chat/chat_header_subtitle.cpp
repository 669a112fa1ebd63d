#include "pages/chat/chat_header_subtitle.h"

#include "pages/chat_list/chat_list_texts.h"
#include "services/event_date_texts.h"
#include "services/l10n.h"

namespace zv {

bool isOnlinePresence(const CachedPresence &presence) {
    return presence.currentlyActive.value_or(false) || presence.presence == PresenceType::online;
}

QString presenceLine(const std::optional<CachedPresence> &presence, const QDateTime &now) {
    if (!presence) {
        return {};
    }
    if (isOnlinePresence(*presence)) {
        return qtTrId("chatHeaderOnline");
    }
    if (presence->lastActiveTimestamp) {
        return qtTrId("chatHeaderLastActive")
            .arg(formatEventDate(*presence->lastActiveTimestamp, now));
    }
    return {};
}

ChatHeaderSubtitle chatHeaderSubtitle(const ChatHeaderFacts &facts) {
    if (!facts.typingText.isEmpty()) {
        return {facts.typingText, true};
    }
    if (facts.direct) {
        if (facts.partnerPresence && isOnlinePresence(*facts.partnerPresence)) {
            return {qtTrId("chatHeaderOnline"), true};
        }
        if (!facts.partnerPresence || !facts.partnerPresence->lastActiveTimestamp) {
            return {qtTrId("chatHeaderLastSeenRecently"), false};
        }
        return {qtTrId("chatHeaderLastActive")
                    .arg(formatEventDate(*facts.partnerPresence->lastActiveTimestamp, facts.now)),
                false};
    }
    if (facts.onlineCount < 1) {
        return {qtTrId("chatHeaderMembers").arg(facts.memberCount), false};
    }
    return {qtTrId("chatHeaderMembersOnline").arg(facts.memberCount).arg(facts.onlineCount), false};
}

} // namespace zv
