#include "pages/chat_details/common_groups.h"

#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "pages/chat_details/group_operations.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/room_permissions.h"
#include "room/timeline_display.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zv {

namespace {

// Each room's name is worked out once, not at every comparison.
void sortByName(QList<std::shared_ptr<Room>> &rooms) {
    std::vector<std::pair<QString, std::shared_ptr<Room>>> named;
    named.reserve(rooms.size());
    for (const std::shared_ptr<Room> &room : std::as_const(rooms)) {
        named.emplace_back(room->displayName().toLower(), room);
    }
    std::stable_sort(named.begin(), named.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i < rooms.size(); ++i) {
        rooms[i] = std::move(named[size_t(i)].second);
    }
}

// A membership text none of ban, invite, join, knock and leave counts as a join.
bool countsAsJoined(const QJsonObject &content) {
    const QString membership = content.value(QStringLiteral("membership")).toString();
    static const QStringList others{QStringLiteral("ban"), QStringLiteral("invite"),
                                    QStringLiteral("knock"), QStringLiteral("leave")};
    return !others.contains(membership);
}

} // namespace

bool isCommonGroupCandidate(Room &room) {
    return room.membership() == Membership::join && !isSpace(room) && !room.directChatPartnerId() &&
           !room.isServiceRoom() && !room.tags().contains(roomTag::savedMessages) &&
           canPostHere(room) && !linkedSystemOf(room);
}

NotInGroupCache &NotInGroupCache::instance() {
    static NotInGroupCache cache;
    return cache;
}

void NotInGroupCache::prune() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        it = it->room.expired() ? entries_.erase(it) : std::next(it);
    }
    prunedSize_ = entries_.size();
}

bool NotInGroupCache::lists(const Room &room, const QString &userId) {
    const auto found = entries_.constFind(&room);
    // A gone room's entry says nothing of a room made later at its address.
    return found != entries_.cend() && !found->room.expired() && found->userIds.contains(userId);
}

void NotInGroupCache::add(const std::shared_ptr<Room> &room, const QString &userId) {
    Entry &entry = entries_[room.get()];
    if (entry.room.expired()) {
        entry = Entry{room, {}};
    }
    entry.userIds.insert(userId);
    if (entries_.size() > 2 * std::max<qsizetype>(prunedSize_, 64)) {
        prune();
    }
}

QCoro::Task<QList<std::shared_ptr<Room>>>
loadCommonGroups(std::shared_ptr<Client> client, QString userId,
                 std::function<void(const QList<std::shared_ptr<Room>> &)> found,
                 std::function<bool()> shown) {
    QList<std::shared_ptr<Room>> groups;
    QList<std::shared_ptr<Room>> toAsk;
    const QList<std::shared_ptr<Room>> rooms = client->rooms;
    NotInGroupCache &cache = NotInGroupCache::instance();
    const auto joinedIn = [&](const Room &room) -> std::optional<bool> {
        const RoomEvent *member = room.stateEvent(eventType::roomMember, userId);
        if (!member) {
            return std::nullopt;
        }
        return member->content().value(QStringLiteral("membership")).toString() ==
               QLatin1String("join");
    };
    // What the rooms hold in memory decides first; the store is asked once for the others.
    QList<std::shared_ptr<Room>> unknown;
    QList<Room *> unknownRooms;
    for (const std::shared_ptr<Room> &room : rooms) {
        if (!isCommonGroupCandidate(*room)) {
            continue;
        }
        if (const std::optional<bool> joined = joinedIn(*room)) {
            if (*joined) {
                groups.append(room);
            }
        } else {
            unknown.append(room);
            unknownRooms.append(room.get());
        }
    }
    QList<std::optional<RoomMember>> stored;
    if (!unknown.isEmpty()) {
        stored = co_await client->roomStore().getUserInRooms(userId, unknownRooms);
        if (!shown()) {
            co_return groups;
        }
    }
    // A room that does not know its member list whole may be shown whole by its stored
    // members: one query for all such rooms, which reads only who is in each and how.
    QList<std::shared_ptr<Room>> unsure;
    for (qsizetype i = 0; i < unknown.size(); ++i) {
        const std::shared_ptr<Room> &room = unknown[i];
        if (i < stored.size() && stored[i] && !room->stateEvent(eventType::roomMember, userId)) {
            room->storeStateEvent(RoomEvent(StrippedStateEvent(*stored[i])));
        }
        if (const std::optional<bool> joined = joinedIn(*room)) {
            if (*joined) {
                groups.append(room);
            }
        } else if (!room->participantListComplete() && !cache.lists(*room, userId)) {
            unsure.append(room);
        }
    }
    QList<QList<StoredMembership>> memberships;
    if (!unsure.isEmpty()) {
        QList<Room *> unsureRooms;
        unsureRooms.reserve(unsure.size());
        for (const std::shared_ptr<Room> &room : std::as_const(unsure)) {
            unsureRooms.append(room.get());
        }
        memberships = co_await client->roomStore().getMembershipsOfRooms(unsureRooms);
    }
    if (!shown()) {
        co_return groups;
    }
    for (qsizetype i = 0; i < unsure.size(); ++i) {
        const std::shared_ptr<Room> &room = unsure[i];
        const QList<StoredMembership> none;
        const QList<StoredMembership> &storedMembers =
            i < memberships.size() ? memberships[i] : none;
        const auto storedHere =
            std::find_if(storedMembers.cbegin(), storedMembers.cend(),
                         [&](const StoredMembership &member) { return member.userId == userId; });
        if (const std::optional<bool> joined = joinedIn(*room)) {
            if (*joined) {
                groups.append(room);
            }
        } else if (storedHere != storedMembers.cend()) {
            if (storedHere->membership == Membership::join) {
                groups.append(room);
            }
        } else if (room->participantListComplete(storedMembers)) {
            cache.add(room, userId);
        } else {
            toAsk.append(room);
        }
    }
    sortByName(groups);
    found(groups);
    for (const std::shared_ptr<Room> &room : std::as_const(toAsk)) {
        if (!shown()) {
            co_return groups;
        }
        try {
            const std::optional<RoomMember> member = co_await room->requestMember(userId);
            if (!shown()) {
                co_return groups;
            }
            if (member && countsAsJoined(member->content)) {
                groups.append(room);
                sortByName(groups);
                found(groups);
            } else {
                cache.add(room, userId);
            }
        } catch (const std::exception &e) {
            Logger::instance().debug(QStringLiteral("Unable to ask whether somebody is in a group"),
                                     e);
        }
    }
    co_return groups;
}

} // namespace zv
