#pragma once

#include "client/cached_presence.h"
#include "client/queued_to_device_event.h"
#include "client/stored_client_record.h"
#include "room/event.h"
#include "room/room_member.h"
#include "room/room_receipts.h"
#include "room/room_store.h"
#include "room/stored_profile.h"
#include "store/box.h"
#include "store/box_collection.h"
#include "store/sqlite_database.h"
#include "store/store_transaction.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Room;
struct BasicEvent;
struct JoinedRoomUpdate;
struct InvitedRoomUpdate;
struct LeftRoomUpdate;
struct RoomsUpdate;

// The persistent store of one signed-in account: one BoxCollection over the
// account's SQLCipher file with one box per kind of data.
class ClientDatabase : public RoomStore {
public:
    static constexpr int version = 25;
    static constexpr qint64 defaultMaxFileSize = 10'000'000;
    static constexpr std::chrono::days cachedFileAgeLimit{30};
    // How many events, states and members, and how many rooms' timeline lists, stay in
    // memory after a commit that wrote more.
    static constexpr qsizetype eventCacheLimit = 1'000;
    static constexpr qsizetype roomCacheLimit = 200;

    // Every table of the store, in the order they are created; the three
    // legacy ones are only opened by the migration.
    static const QStringList &knownBoxNames();

    ClientDatabase(QString name, std::shared_ptr<SqliteDatabase> database,
                   std::optional<QString> fileCacheDirectory,
                   qint64 maxFileSize = defaultMaxFileSize);
    ClientDatabase(const ClientDatabase &) = delete;
    ClientDatabase &operator=(const ClientDatabase &) = delete;

    // Creates missing tables, then writes or migrates the schema version.
    QCoro::Task<void> open();

    const QString &name() const { return name_; }
    const std::optional<QString> &fileCacheDirectory() const { return fileCacheDirectory_; }
    qint64 maxFileSize() const { return maxFileSize_; }
    SqliteDatabase &database() const { return *database_; }
    BoxCollection &collection() override { return collection_; }

    // Writes the whole client record in one transaction (a none removes its
    // key) and removes "sync_filter_id".
    QCoro::Task<void> insertClient(StoredClientRecord record, StoreTransaction *running = nullptr);
    // The same writes, keeping "sync_filter_id".
    QCoro::Task<void> updateClient(StoredClientRecord record, StoreTransaction *running = nullptr);
    // Every entry of the client record but "version"; none when none is left.
    QCoro::Task<std::optional<QMap<QString, QString>>> getClient();

    // Empties rooms, events, presences and profiles and forgets the sync
    // position, keeping the session and the encryption material.
    QCoro::Task<void> clearCache(StoreTransaction *running = nullptr);
    // Empties the whole store.
    QCoro::Task<void> clear();
    QCoro::Task<void> close();

    QCoro::Task<void> migrate(int oldVersion);
    QCoro::Task<void> migrateUserDeviceKeys(StoreTransaction &transaction);
    // Moves the stored state of the given type from the other states to the preloaded ones.
    QCoro::Task<void> movePreloadedStateType(QString type, StoreTransaction &transaction);

    // A stored record that does not read is left out with a warning naming it and its key
    // (which starts with the room of a room's record): it costs that record only, not the
    // room list or every later sync. What names the kind of record.
    static void warnUnreadable(const QString &what, const QString &key,
                               const std::exception &error);
    static UnreadableValueHandler skipUnreadable(QString what);

    // Rooms and their events (client_database_rooms.cpp).
    QCoro::Task<QList<std::shared_ptr<Room>>> getRoomList(Client &client);
    // Lets go of the pages the store holds in memory (the start's reads of every room fill the
    // page cache, which later reads seldom need again); the next read of one decrypts it anew.
    QCoro::Task<void> releaseCachedPages();
    QCoro::Task<void> storeRoomUpdate(QString roomId, const JoinedRoomUpdate &update,
                                      std::optional<Event> lastEvent, Client &client,
                                      StoreTransaction *running = nullptr);
    QCoro::Task<void> storeRoomUpdate(QString roomId, const InvitedRoomUpdate &update,
                                      std::optional<Event> lastEvent, Client &client,
                                      StoreTransaction *running = nullptr);
    QCoro::Task<void> storeRoomUpdate(QString roomId, const LeftRoomUpdate &update,
                                      std::optional<Event> lastEvent, Client &client,
                                      StoreTransaction *running = nullptr);
    QCoro::Task<void> storeEventUpdate(QString roomId, RoomEvent event, EventUpdateType type,
                                       RoomHost &host,
                                       StoreTransaction *running = nullptr) override;
    // Reads in one query per box what storing these events of a room will look
    // up one by one (stored events, members, profiles), so that the lookups hit
    // the cache instead of crossing to the database thread each time.
    QCoro::Task<void> prefetchForEventUpdates(QString roomId, const QList<RoomEvent> &events,
                                              EventUpdateType type);
    // The same for every room of a sync answer at once, with the room records and
    // fragment lists that storing them reads: a few large queries instead of several
    // for each room.
    QCoro::Task<void> prefetchForRoomsUpdate(const RoomsUpdate &update);
    QCoro::Task<void> removeEvent(QString eventId, QString roomId,
                                  StoreTransaction *running = nullptr) override;
    QCoro::Task<std::optional<Event>> getEventById(QString eventId, Room *room) override;
    QCoro::Task<std::optional<RoomMember>> getUser(QString userId, Room *room) override;
    QCoro::Task<QList<std::optional<RoomMember>>> getUserInRooms(QString userId,
                                                                 QList<Room *> rooms) override;
    // Every stored member of the room (client_database_members.cpp).
    QCoro::Task<QList<RoomMember>> getRoomMembers(Room *room) override;
    QCoro::Task<QList<QList<RoomMember>>> getMembersOfRooms(QList<Room *> rooms) override;
    QCoro::Task<QList<QList<StoredMembership>>> getMembershipsOfRooms(QList<Room *> rooms) override;
    QCoro::Task<std::optional<StoredProfile>> getStoredProfile(QString userId);
    QCoro::Task<void> storeProfile(QString userId, StoredProfile profile,
                                   StoreTransaction *running = nullptr);
    QCoro::Task<void> markUserProfileAsOutdated(QString userId,
                                                StoreTransaction *running = nullptr);
    QCoro::Task<QList<Event>> getEventList(Room *room, int start = 0, bool onlySending = false,
                                           std::optional<int> limit = std::nullopt) override;
    QCoro::Task<QStringList> getEventIdList(Room *room) override;
    // Receipts (client_database_receipts.cpp).
    QCoro::Task<void> storeRoomReceipts(QString roomId, RoomReceipts receipts,
                                        StoreTransaction *running = nullptr) override;
    QCoro::Task<QList<Event>> getNonPreloadRoomStates(Room *room,
                                                      QStringList excludedTypes) override;
    QCoro::Task<void> forgetRoom(QString roomId, StoreTransaction *running = nullptr) override;
    QCoro::Task<void> storeRoomAccountData(QString roomId, BasicEvent event,
                                           StoreTransaction *running = nullptr);
    // Every readable entry of the to-device queue, oldest first.
    QCoro::Task<QList<QueuedToDeviceEvent>> getToDeviceEventQueue();
    QCoro::Task<void> addSeenDeviceId(QString userId, QString deviceId, QString publicKeys,
                                      StoreTransaction *running = nullptr);
    QCoro::Task<void> addSeenPublicKey(QString publicKey, QString deviceId,
                                       StoreTransaction *running = nullptr);
    QCoro::Task<void> deleteLastSentOlmMessage(QString userId, QString deviceId,
                                               StoreTransaction *running = nullptr);
    // Between begin and flush, fragment-list writes stay in memory so that a
    // list touched by many events of one sync is written once.
    // False when a batch is already open: its opener flushes it.
    bool beginFragmentBatch();
    QCoro::Task<void> flushFragmentBatch(StoreTransaction *running);
    void dropFragmentBatch();
    QCoro::Task<void> deleteFragmentList(QString key, StoreTransaction *running);

    // Presences (client_database_presence.cpp). Reading fails for a stored presence that
    // does not read.
    QCoro::Task<std::optional<CachedPresence>> getPresence(QString userId);
    QCoro::Task<void> storePresence(QString userId, CachedPresence presence,
                                    StoreTransaction *transaction = nullptr);

    // Writing the to-device queue (client_database_to_device_queue.cpp). The id is the
    // entry's key: nowMs, or the next free millisecond after the newest entry.
    QCoro::Task<qint64> insertIntoToDeviceQueue(QString type, QString txnId, QString content,
                                                qint64 nowMs,
                                                StoreTransaction *transaction = nullptr);
    QCoro::Task<void> deleteFromToDeviceQueue(qint64 id, StoreTransaction *transaction = nullptr);

    Box<QString> &clientBox() { return client_; }
    Box<QJsonObject> &accountDataBox() { return accountData_; }
    Box<QJsonObject> &roomsBox() override { return rooms_; }
    Box<QJsonObject> &toDeviceQueueBox() { return toDeviceQueue_; }
    Box<QJsonObject> &preloadRoomStatesBox() { return preloadRoomStates_; }
    Box<QJsonObject> &nonPreloadRoomStatesBox() { return nonPreloadRoomStates_; }
    Box<QJsonObject> &roomMembersBox() { return roomMembers_; }
    Box<QJsonObject> &roomAccountDataBox() { return roomAccountData_; }
    Box<QJsonObject> &inboundGroupSessionBox() { return inboundGroupSession_; }
    Box<QString> &inboundGroupSessionsUploadQueueBox() { return inboundGroupSessionsUploadQueue_; }
    Box<QJsonObject> &outboundGroupSessionBox() { return outboundGroupSession_; }
    Box<QJsonObject> &olmSessionBox() { return olmSession_; }
    Box<QJsonObject> &ssssCacheBox() { return ssssCache_; }
    Box<QJsonObject> &presencesBox() { return presences_; }
    Box<QJsonArray> &timelineFragmentsBox() { return timelineFragments_; }
    Box<QJsonObject> &eventsBox() { return events_; }
    Box<QString> &seenDeviceIdsBox() { return seenDeviceIds_; }
    Box<QString> &seenDeviceKeysBox() { return seenDeviceKeys_; }
    Box<QJsonObject> &userProfilesBox() { return userProfiles_; }
    Box<QJsonObject> &readReceiptsBox() { return readReceipts_; }
    Box<QJsonObject> &deviceKeysListBox() { return deviceKeysList_; }
    Box<QString> &lastSentOlmMessagesBox() { return lastSentOlmMessages_; }

private:
    QCoro::Task<void> writeClientRecord(StoreTransaction &transaction,
                                        const StoredClientRecord &record);
    QCoro::Task<void> putOrDelete(QString key, std::optional<QString> value,
                                  StoreTransaction &transaction);
    void clearAllBoxCaches();
    // The event ids of a fragment list, as the open batch or the store has it.
    QCoro::Task<QStringList> fragmentList(QString key);
    QCoro::Task<void> putFragmentList(QString key, QStringList list, StoreTransaction *running);
    // Lets change edit the list under key and stores it when change reports an edit.
    QCoro::Task<void> changeFragmentList(QString key, std::function<bool(QStringList &)> change,
                                         StoreTransaction *running);

    QString name_;
    std::shared_ptr<SqliteDatabase> database_;
    std::optional<QString> fileCacheDirectory_;
    qint64 maxFileSize_;
    BoxCollection collection_;

    Box<QString> client_;
    Box<QJsonObject> accountData_;
    Box<QJsonObject> rooms_;
    Box<QJsonObject> toDeviceQueue_;
    Box<QJsonObject> preloadRoomStates_;
    Box<QJsonObject> nonPreloadRoomStates_;
    Box<QJsonObject> roomMembers_;
    Box<QJsonObject> roomAccountData_;
    Box<QJsonObject> inboundGroupSession_;
    Box<QString> inboundGroupSessionsUploadQueue_;
    Box<QJsonObject> outboundGroupSession_;
    Box<QJsonObject> olmSession_;
    Box<QJsonObject> ssssCache_;
    Box<QJsonObject> presences_;
    Box<QJsonArray> timelineFragments_;
    Box<QJsonObject> events_;
    Box<QString> seenDeviceIds_;
    Box<QString> seenDeviceKeys_;
    Box<QJsonObject> userProfiles_;
    Box<QJsonObject> readReceipts_;
    Box<QJsonObject> deviceKeysList_;
    Box<QString> lastSentOlmMessages_;
    qint64 lastQueuedToDeviceId_ = 0;
    std::optional<QHash<QString, QStringList>> pendingFragments_;
};

} // namespace zv
