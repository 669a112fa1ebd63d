#pragma once

#include "room/event.h"
#include "room/room_member.h"
#include "room/room_receipts.h"
#include "store/box.h"
#include "store/box_collection.h"
#include "store/store_transaction.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <optional>

namespace zv {

class Room;
class RoomHost;

// What the room layer reads from and writes to the account's store. The client's
// store implements it; the room never sees the rest of that store.
class RoomStore {
public:
    virtual ~RoomStore() = default;

    virtual BoxCollection &collection() = 0;
    // See BoxCollection::transaction.
    template <typename Action>
    auto transaction(Action action, StoreTransaction *running = nullptr) {
        return collection().transaction(std::move(action), running);
    }

    // The room records, keyed by room id.
    virtual Box<QJsonObject> &roomsBox() = 0;
    virtual QCoro::Task<void> storeEventUpdate(QString roomId, RoomEvent event,
                                               EventUpdateType type, RoomHost &host,
                                               StoreTransaction *running = nullptr) = 0;
    virtual QCoro::Task<std::optional<Event>> getEventById(QString eventId, Room *room) = 0;
    // Removes the event record and its place in the room's event lists.
    virtual QCoro::Task<void> removeEvent(QString eventId, QString roomId,
                                          StoreTransaction *running = nullptr) = 0;
    virtual QCoro::Task<std::optional<RoomMember>> getUser(QString userId, Room *room) = 0;
    virtual QCoro::Task<QList<RoomMember>> getRoomMembers(Room *room) = 0;
    // The same for several rooms, in their order, with one read of the keys and one of the
    // records. The caller keeps the rooms alive until it has the answer.
    virtual QCoro::Task<QList<QList<RoomMember>>> getMembersOfRooms(QList<Room *> rooms) = 0;
    // Each stored member of each of the rooms, in their order, with one query that reads only
    // each record's user and membership; unreadable records are left out. The caller keeps
    // the rooms alive until it has the answer.
    virtual QCoro::Task<QList<QList<StoredMembership>>>
    getMembershipsOfRooms(QList<Room *> rooms) = 0;
    // One user's stored member record in each of the rooms, in their order, with one query.
    // The caller keeps the rooms alive until it has the answer.
    virtual QCoro::Task<QList<std::optional<RoomMember>>> getUserInRooms(QString userId,
                                                                         QList<Room *> rooms) = 0;
    virtual QCoro::Task<QList<Event>> getEventList(Room *room, int start = 0,
                                                   bool onlySending = false,
                                                   std::optional<int> limit = std::nullopt) = 0;
    virtual QCoro::Task<QStringList> getEventIdList(Room *room) = 0;
    virtual QCoro::Task<void> storeRoomReceipts(QString roomId, RoomReceipts receipts,
                                                StoreTransaction *running = nullptr) = 0;
    virtual QCoro::Task<QList<Event>> getNonPreloadRoomStates(Room *room,
                                                              QStringList excludedTypes) = 0;
    virtual QCoro::Task<void> forgetRoom(QString roomId, StoreTransaction *running = nullptr) = 0;
};

} // namespace zv
