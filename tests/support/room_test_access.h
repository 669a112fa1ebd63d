#pragma once

#include "room/room.h"

namespace zv::testing {

// A room's private state, for tests that set up a situation sync would take long to
// build, or check that nothing is left pending.
struct RoomTestAccess {
    static Membership &membership(Room &room) { return room.membership_; }
    static std::optional<QString> &prevBatch(Room &room) { return room.prevBatch_; }
    static RoomSummary &summary(Room &room) { return room.summary_; }
    static QMap<QString, QMap<QString, RoomEvent>> &states(Room &room) {
        room.serviceRoomMemo_.reset();
        return room.states_;
    }
    static bool &partial(Room &room) { return room.partial_; }
    static QStringList &sendingTransactionIds(Room &room) { return room.sendingTransactionIds_; }
    static bool sendQueueEmpty(const Room &room) { return room.sendingQueue_.isEmpty(); }
    static bool memberLookupsDone(const Room &room) { return room.memberRequests_.isEmpty(); }
};

} // namespace zv::testing
