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

namespace zv {

namespace {

void sortByName(QList<std::shared_ptr<Room>> &rooms) {
    std::stable_sort(rooms.begin(), rooms.end(),
                     [](const std::shared_ptr<Room> &a, const std::shared_ptr<Room> &b) {
                         return a->displayName().toLower() < b->displayName().toLower();
                     });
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
    std::erase_if(entries_, [](const Entry &entry) { return entry.room.expired(); });
}

bool NotInGroupCache::lists(const Room &room, const QString &userId) {
    prune();
    return std::any_of(entries_.cbegin(), entries_.cend(), [&](const Entry &entry) {
        return entry.key == &room && entry.userIds.contains(userId);
    });
}

void NotInGroupCache::add(const std::shared_ptr<Room> &room, const QString &userId) {
    prune();
    for (Entry &entry : entries_) {
        if (entry.key == room.get()) {
            entry.userIds.insert(userId);
            return;
        }
    }
    entries_.push_back(Entry{room, room.get(), {userId}});
}

QCoro::Task<QList<std::shared_ptr<Room>>>
loadCommonGroups(std::shared_ptr<Client> client, QString userId,
                 std::function<void(const QList<std::shared_ptr<Room>> &)> found,
                 std::function<bool()> shown) {
    QList<std::shared_ptr<Room>> groups;
    QList<std::shared_ptr<Room>> toAsk;
    const QList<std::shared_ptr<Room>> rooms = client->rooms;
    NotInGroupCache &cache = NotInGroupCache::instance();
    for (const std::shared_ptr<Room> &room : rooms) {
        if (!isCommonGroupCandidate(*room)) {
            continue;
        }
        // The stored members of a room loaded from the store come into memory first.
        co_await loadRoomState(room);
        if (!shown()) {
            co_return groups;
        }
        if (const RoomEvent *member = room->stateEvent(eventType::roomMember, userId)) {
            if (member->content().value(QStringLiteral("membership")).toString() ==
                QLatin1String("join")) {
                groups.append(room);
            }
        } else if (!room->participantListComplete() && !cache.lists(*room, userId)) {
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
