// The order of the room list.

#include "client/client.h"
#include "room/room.h"

#include <algorithm>

namespace zv {

namespace {

int sign(bool aFirst) {
    return aFirst ? -1 : 1;
}

qint64 activityMs(const Room &room, const QDateTime &now) {
    if (!room.lastEvent() && room.membership() == Membership::invite) {
        return now.toMSecsSinceEpoch();
    }
    return room.latestEventTime().toMSecsSinceEpoch();
}

} // namespace

int defaultRoomOrder(const Room &a, const Room &b, const QDateTime &now) {
    const bool aInvite = a.membership() == Membership::invite;
    const bool bInvite = b.membership() == Membership::invite;
    if (aInvite != bInvite) {
        return sign(aInvite);
    }
    const bool aFavourite = a.isFavourite();
    if (aFavourite != b.isFavourite()) {
        return sign(aFavourite);
    }
    const bool aLow = a.isLowPriority();
    if (aLow != b.isLowPriority()) {
        return sign(!aLow);
    }
    const qint64 aTime = activityMs(a, now);
    const qint64 bTime = activityMs(b, now);
    if (aTime == bTime) {
        return 0;
    }
    return sign(aTime > bTime);
}

int defaultRoomOrder(const Room &a, const Room &b) {
    const RoomHost *host = a.host() ? a.host() : b.host();
    return defaultRoomOrder(a, b, host ? host->clock().now() : QDateTime::currentDateTimeUtc());
}

void Client::sortRooms() {
    // A comparator may end up here again; the outer sort is the one that counts.
    if (sortingRooms_ || rooms.size() < 2) {
        return;
    }
    sortingRooms_ = true;
    struct ClearFlag {
        bool &flag;
        ~ClearFlag() { flag = false; }
    } clearFlag{sortingRooms_};
    using RoomPtr = std::shared_ptr<Room>;
    if (sortRoomsBy_) {
        const RoomComparator order = sortRoomsBy_;
        std::stable_sort(rooms.begin(), rooms.end(), [&order](const RoomPtr &a, const RoomPtr &b) {
            return order(*a, *b) < 0;
        });
        return;
    }
    // Invites without preview event sort by the current time: one reading for the
    // whole sort keeps the comparisons consistent with each other.
    const QDateTime now = clock().now();
    std::stable_sort(rooms.begin(), rooms.end(), [&now](const RoomPtr &a, const RoomPtr &b) {
        return defaultRoomOrder(*a, *b, now) < 0;
    });
}

void Client::setSortRoomsBy(RoomComparator comparator) {
    sortRoomsBy_ = std::move(comparator);
    sortRooms();
}

} // namespace zv
