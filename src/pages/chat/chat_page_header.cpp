// The chat page's header: the line under the chat's name, the unread count of the other chats
// on the narrow layout's back button, and where a tap on the title leads.

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "client/client.h"
#include "pages/chat/chat_page_controller.h"
#include "room/room.h"

namespace zv {

// Keeps the header's subtitle and unread count current by recomputing them whole at each trigger.
// Model changes, syncs and presence changes all lead to refreshHeader, which gathers headerFacts
// and countOtherUnread and emits headerChanged only when a result differs. A direct chat loads its
// partner's presence; another room first loads its joined members and then their presences. What
// was fetched is kept in memberPresences_, which fills the gaps in what the client knows. The
// coroutines check that the page is still there and open after waiting, before they touch its
// state.
void ChatPageController::watchHeader() {
    connect(&model_, &TimelineModel::bottomRowChanged, this, &ChatPageController::refreshHeader);
    listenHeaderStreams();
}

void ChatPageController::listenHeaderStreams() {
    if (const std::shared_ptr<Client> client = environment_.client) {
        headerSyncSubscription_ = client->onSync.listen(this, [this](const SyncUpdate &) {
            refreshHeader();
            // The partner's devices may have become known.
            announceRights();
        });
        presenceSubscription_ =
            client->onPresenceChanged.listen(this, [this](const CachedPresence &presence) {
                // Only users the page has already fetched are updated here; the others are read
                // from the client's own presences in headerFacts.
                if (memberPresences_.contains(presence.userid)) {
                    memberPresences_.insert(presence.userid, presence);
                }
                refreshHeader();
            });
        if (const std::shared_ptr<Room> current = room()) {
            // The partner's ID comes from the room itself, so a direct chat can skip the member
            // list and fetch one presence.
            if (current->directChatPartnerId()) {
                runDetached(loadMemberPresences());
            } else {
                runDetached(loadHeaderMembers());
            }
        }
    }
    // Also reached without a client or a room, so that the header has a first value before any
    // load is done.
    refreshHeader();
}

QCoro::Task<void> ChatPageController::loadHeaderMembers() {
    const std::shared_ptr<Room> current = room();
    if (!current) {
        co_return;
    }
    const QPointer<ChatPageController> self(this);
    // The room holds only some of its members in memory; who is online is counted among all.
    const QSet<Membership> joinedOnly{Membership::join};
    try {
        co_await current->loadMembers(joinedOnly, true);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to load the members of the chat"),
                                   e.what());
    }
    // A failed member load ends here as well: the presences are then fetched for the members the
    // room already holds.
    if (self && !self->closed_) {
        self->refreshHeader();
        co_await self->loadMemberPresences();
    }
}

QCoro::Task<void> ChatPageController::loadMemberPresences() {
    const std::shared_ptr<Room> current = room();
    const std::shared_ptr<Client> client = environment_.client;
    if (!current || !client) {
        co_return;
    }
    const Ticket ticket = this->ticket();
    QStringList userIds;
    if (const std::optional<QString> partner = current->directChatPartnerId()) {
        userIds.append(*partner);
    } else {
        const QList<RoomMember> joined = current->members({Membership::join});
        for (const RoomMember &member : joined) {
            userIds.append(member.userId());
        }
    }
    // All at once: each fetch runs from its start, and is then awaited in turn.
    std::vector<QCoro::Task<CachedPresence>> fetches;
    fetches.reserve(userIds.size());
    for (const QString &userId : std::as_const(userIds)) {
        fetches.push_back(client->fetchCurrentPresence(userId));
    }
    QMap<QString, CachedPresence> loaded;
    for (QCoro::Task<CachedPresence> &fetch : fetches) {
        try {
            // A fetch that fails skips its own user only; the loop goes on with the rest.
            const CachedPresence presence = co_await std::move(fetch);
            loaded.insert(presence.userid, presence);
        } catch (const std::exception &e) {
            Logger::instance().debug(QStringLiteral("Unable to read a member's presence"), e);
        }
    }
    // The ticket is tested before closed_, which is a member of the page. With nothing loaded, the
    // header has no reason to change.
    if (!ticket || closed_ || loaded.isEmpty()) {
        co_return;
    }
    // What a sync brought meanwhile is newer than what was fetched.
    const QMap<QString, CachedPresence> &known = client->presences();
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it) {
        const auto newer = known.constFind(it.key());
        // If the fetch says offline and the client meanwhile holds online for the same user,
        // online is stored.
        memberPresences_.insert(it.key(), newer != known.constEnd() ? *newer : it.value());
    }
    refreshHeader();
}

ChatHeaderFacts ChatPageController::headerFacts() const {
    ChatHeaderFacts facts;
    facts.typingText = model_.typingText();
    facts.now = environment_.clock->now();
    const std::shared_ptr<Room> current = room();
    const std::shared_ptr<Client> client = environment_.client;
    // Without a room, the facts hold only the typing text and the time.
    if (!current) {
        return facts;
    }
    // The page's own presences, and whatever else the client knows.
    QMap<QString, CachedPresence> presences =
        client ? client->presences() : QMap<QString, CachedPresence>();
    for (auto it = memberPresences_.cbegin(); it != memberPresences_.cend(); ++it) {
        // The client's entry wins where both know a user; the page's own is used only for users
        // the client lacks.
        if (!presences.contains(it.key())) {
            presences.insert(it.key(), it.value());
        }
    }
    if (const std::optional<QString> partner = current->directChatPartnerId()) {
        facts.direct = true;
        if (const auto found = presences.constFind(*partner); found != presences.constEnd()) {
            facts.partnerPresence = *found;
        }
        // Member and online counts are left at their defaults for a direct chat.
        return facts;
    }
    const RoomSummary &summary = current->summary();
    const QList<RoomMember> joined = current->members({Membership::join});
    // Each count falls back on the loaded members by itself: a summary with 12 joined and no
    // invited count, with 2 invited members loaded, gives 14.
    facts.memberCount =
        summary.joinedMemberCount.value_or(int(joined.size())) +
        summary.invitedMemberCount.value_or(int(current->members({Membership::invite}).size()));
    const QString own = ownUserId();
    for (const RoomMember &member : joined) {
        // The own user is part of the member count but not of the online count.
        if (member.userId() == own) {
            continue;
        }
        if (const auto found = presences.constFind(member.userId());
            found != presences.constEnd() && isOnlinePresence(*found)) {
            ++facts.onlineCount;
        }
    }
    return facts;
}

int ChatPageController::countOtherUnread() const {
    const std::shared_ptr<Client> client = environment_.client;
    if (!client) {
        return 0;
    }
    int total = 0;
    for (const std::shared_ptr<Room> &other : client->rooms) {
        // Only rooms that were left are skipped, so an invite counts too.
        if (other && other->id() != roomId_ && other->membership() != Membership::leave) {
            // A negative count is taken as zero and cannot lower the sum: 3, -1 and 2 give 5.
            total += std::max(0, other->notificationCount());
        }
    }
    return total;
}

void ChatPageController::refreshHeader() {
    if (closed_) {
        return;
    }
    const ChatHeaderSubtitle subtitle = chatHeaderSubtitle(headerFacts());
    const int otherUnread = countOtherUnread();
    // Triggers come often, with every sync for one; comparing first keeps the view from updating
    // for an unchanged header.
    if (subtitle != subtitle_ || otherUnread != otherUnreadCount_) {
        subtitle_ = subtitle;
        otherUnreadCount_ = otherUnread;
        emit headerChanged();
    }
}

void ChatPageController::titleTapped() {
    if (hasLeftRoom() || closed_) {
        return;
    }
    // The extra wide layout has the details as a column beside the chat; the others are sent to a
    // page of their own.
    if (isExtraWideLayout()) {
        toggleDetailsColumn();
        return;
    }
    emit detailsPageRequested(QStringLiteral("/rooms/") + roomId_ + QStringLiteral("/details"));
}

} // namespace zv
