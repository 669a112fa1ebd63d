// The room records, events, timeline fragments and room state in the store.

#include "api/format_exception.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "api/sync_update.h"
#include "client/client.h"
#include "client/client_database.h"
#include "room/room.h"
#include "room/room_member.h"
#include "store/tuple_key.h"

#include <algorithm>

namespace zv {

namespace {

const QString sendingFragment = QStringLiteral("SENDING");

QString firstPart(const QString &key) {
    return key.section(QLatin1Char('|'), 0, 0);
}

// The TupleKey of the two, made without its list of parts: a large sync makes one for each
// of its events several times.
QString eventKey(const QString &roomId, const QString &eventId) {
    QString key;
    key.reserve(roomId.size() + 1 + eventId.size());
    key.append(roomId).append(QLatin1Char('|')).append(eventId);
    return key;
}

QString fragmentKey(const QString &roomId, const QString &fragment) {
    return TupleKey(roomId, fragment);
}

QStringList idsOf(const QJsonArray &list) {
    QStringList ids;
    ids.reserve(list.size());
    for (const QJsonValue &value : list) {
        ids.append(value.toString());
    }
    return ids;
}

const QString unreadableRoom = QStringLiteral("room");
const QString unreadableState = QStringLiteral("state event");
const QString unreadableMember = QStringLiteral("member");
const QString unreadableEvent = QStringLiteral("event");
const QString unreadableTimeline = QStringLiteral("timeline");
const QString unreadableProfile = QStringLiteral("profile");

// An event of the room from its stored record, or none (with a warning) when the record
// does not read.
std::optional<Event> storedEvent(const QString &what, const QString &key, const QJsonObject &json,
                                 Room *room) {
    try {
        return Event::fromJson(json, room);
    } catch (const std::exception &e) {
        ClientDatabase::warnUnreadable(what, key, e);
        return std::nullopt;
    }
}

RoomSummary laidOver(const RoomSummary &base, const std::optional<RoomSummary> &update) {
    if (!update) {
        return base;
    }
    QJsonObject merged = base.toJson();
    const QJsonObject top = update->toJson();
    for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
        merged.insert(it.key(), it.value());
    }
    return RoomSummary::fromJson(merged);
}

std::optional<QString> timelinePrevBatch(const std::optional<TimelineUpdate> &timeline) {
    return timeline ? timeline->prevBatch : std::nullopt;
}

} // namespace

bool ClientDatabase::beginFragmentBatch() {
    if (pendingFragments_) {
        return false;
    }
    pendingFragments_.emplace();
    return true;
}

QCoro::Task<void> ClientDatabase::flushFragmentBatch(StoreTransaction *running) {
    if (!pendingFragments_) {
        co_return;
    }
    const QHash<QString, QStringList> pending = std::move(*pendingFragments_);
    pendingFragments_.reset();
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        co_await timelineFragmentsBox().put(it.key(), QJsonArray::fromStringList(it.value()),
                                            running);
    }
}

void ClientDatabase::dropFragmentBatch() {
    pendingFragments_.reset();
}

QCoro::Task<QStringList> ClientDatabase::fragmentList(QString key) {
    if (pendingFragments_) {
        const auto it = pendingFragments_->constFind(key);
        if (it != pendingFragments_->constEnd()) {
            co_return it.value();
        }
    }
    co_return idsOf((co_await timelineFragmentsBox().get(key, skipUnreadable(unreadableTimeline)))
                        .value_or(QJsonArray()));
}

QCoro::Task<void> ClientDatabase::putFragmentList(QString key, QStringList list,
                                                  StoreTransaction *running) {
    if (pendingFragments_) {
        pendingFragments_->insert(key, std::move(list));
        co_return;
    }
    co_await timelineFragmentsBox().put(key, QJsonArray::fromStringList(list), running);
}

QCoro::Task<void> ClientDatabase::changeFragmentList(QString key,
                                                     std::function<bool(QStringList &)> change,
                                                     StoreTransaction *running) {
    if (pendingFragments_) {
        // In place: a copy of the batch's list would be made anew for every event.
        const auto it = pendingFragments_->find(key);
        if (it != pendingFragments_->end()) {
            change(it.value());
            co_return;
        }
    }
    QStringList list = co_await fragmentList(key);
    if (change(list)) {
        co_await putFragmentList(key, std::move(list), running);
    }
}

QCoro::Task<void> ClientDatabase::deleteFragmentList(QString key, StoreTransaction *running) {
    if (pendingFragments_) {
        pendingFragments_->remove(key);
    }
    co_await timelineFragmentsBox().deleteKey(key, running);
}

QCoro::Task<QList<std::shared_ptr<Room>>> ClientDatabase::getRoomList(Client &client) {
    const auto stored = co_await roomsBox().getAllValues(skipUnreadable(unreadableRoom));
    QList<std::shared_ptr<Room>> rooms;
    QHash<QString, std::shared_ptr<Room>> byId;
    for (const auto &[key, value] : stored) {
        // One damaged record must not keep the account from loading; the next
        // sync that mentions the room writes it anew.
        std::shared_ptr<Room> room;
        try {
            room = Room::fromJson(value, &client);
        } catch (const std::exception &e) {
            Logger::instance().error(QStringLiteral("Skipping unreadable stored room ") + key, e);
            continue;
        }
        byId.insert(room->id(), room);
        rooms.append(room);
    }

    const auto receipts =
        co_await readReceiptsBox().getAllValues(skipUnreadable(QStringLiteral("receipts of")));
    for (const auto &[key, value] : receipts) {
        const auto room = byId.value(key);
        if (!room) {
            continue;
        }
        try {
            room->restoreReceipts(RoomReceipts::fromJson(value));
        } catch (const std::exception &e) {
            Logger::instance().error(
                QStringLiteral("Skipping unreadable stored receipts of ") + key, e);
        }
    }

    const auto states =
        co_await preloadRoomStatesBox().getAllValues(skipUnreadable(unreadableState));
    for (const auto &[key, value] : states) {
        const auto room = byId.value(firstPart(key));
        if (!room) {
            // Its key only: a state event's content is what room members wrote.
            Logger::instance().warning(QStringLiteral("Found event in store for unknown room"),
                                       key);
            continue;
        }
        if (room->membership() == Membership::invite) {
            const QJsonValue stateKey = value.value(QStringLiteral("state_key"));
            room->storeStateEvent(StrippedStateEvent(
                value.value(QStringLiteral("type")).toString(),
                value.value(QStringLiteral("content")).toObject(),
                value.value(QStringLiteral("sender")).toString(),
                stateKey.isString() ? std::optional(stateKey.toString()) : std::nullopt));
        } else if (std::optional<Event> event =
                       storedEvent(unreadableState, key, value, room.get())) {
            room->storeStateEvent(std::move(*event));
        }
    }

    const auto accountData = co_await roomAccountDataBox().getAllValues(
        skipUnreadable(QStringLiteral("room account data")));
    for (const auto &[key, value] : accountData) {
        const QString roomId = firstPart(key);
        const auto room = byId.value(roomId);
        const BasicEvent event(value.value(QStringLiteral("type")).toString(),
                               value.value(QStringLiteral("content")).toObject());
        if (room) {
            room->applyRoomAccountData(event);
        } else {
            Logger::instance().warning(QStringLiteral("Found account data for unknown room ") +
                                       roomId + QStringLiteral(". Delete now..."));
            co_await roomAccountDataBox().deleteKey(key);
        }
    }
    co_return rooms;
}

QCoro::Task<void> ClientDatabase::storeRoomUpdate(QString roomId, const JoinedRoomUpdate &update,
                                                  std::optional<Event> lastEvent, Client &client,
                                                  StoreTransaction *running) {
    const std::optional<QJsonObject> stored =
        co_await roomsBox().get(roomId, skipUnreadable(unreadableRoom));
    std::shared_ptr<Room> old;
    if (stored) {
        try {
            old = Room::fromJson(*stored, &client);
        } catch (const std::exception &e) {
            Logger::instance().error(QStringLiteral("Replacing unreadable stored room ") + roomId,
                                     e);
        }
    }
    const auto counts = update.unreadNotifications.value_or(UnreadNotificationCounts{});
    const std::optional<QString> prevBatch = timelinePrevBatch(update.timeline);
    std::unique_ptr<Room> room;
    if (!old) {
        room = std::make_unique<Room>(&client, roomId, Membership::join,
                                      counts.notificationCount.value_or(0),
                                      counts.highlightCount.value_or(0), prevBatch,
                                      update.summary.value_or(RoomSummary{}), lastEvent);
    } else {
        room = std::make_unique<Room>(&client, roomId, Membership::join,
                                      counts.notificationCount.value_or(old->notificationCount()),
                                      counts.highlightCount.value_or(old->highlightCount()),
                                      prevBatch ? prevBatch : old->prevBatch(),
                                      laidOver(old->summary(), update.summary), lastEvent);
    }
    co_await roomsBox().put(roomId, room->toJson(), running);
}

QCoro::Task<void> ClientDatabase::storeRoomUpdate(QString roomId, const InvitedRoomUpdate &,
                                                  std::optional<Event> lastEvent, Client &client,
                                                  StoreTransaction *running) {
    const std::optional<QJsonObject> stored =
        co_await roomsBox().get(roomId, skipUnreadable(unreadableRoom));
    std::shared_ptr<Room> room;
    if (stored) {
        try {
            room = Room::fromJson(*stored, &client);
        } catch (const std::exception &e) {
            Logger::instance().error(QStringLiteral("Replacing unreadable stored room ") + roomId,
                                     e);
        }
    }
    if (!room) {
        room = std::make_shared<Room>(&client, roomId, Membership::invite);
    }
    room->applyInvite();
    if (lastEvent) {
        room->setLastEvent(lastEvent);
    }
    co_await roomsBox().put(roomId, room->toJson(), running);
}

QCoro::Task<void> ClientDatabase::storeRoomUpdate(QString roomId, const LeftRoomUpdate &,
                                                  std::optional<Event>, Client &,
                                                  StoreTransaction *running) {
    co_await forgetRoom(roomId, running);
}

QCoro::Task<void> ClientDatabase::storeEventUpdate(QString roomId, RoomEvent event,
                                                   EventUpdateType type, RoomHost &host,
                                                   StoreTransaction *running) {
    std::shared_ptr<Room> room = host.getRoomById(roomId);
    if (!room) {
        room = std::make_shared<Room>(&host, roomId);
    }
    const Event *full = event.full();

    if (full && full->type == eventType::roomRedaction && full->redacts) {
        if (auto target = co_await getEventById(*full->redacts, room.get())) {
            target->applyRedaction(*full);
            co_await eventsBox().put(eventKey(roomId, target->eventId), target->toJson(), running);
        }
    }

    // A queued event decrypted late replaces its stored copy where it stands.
    if (full && (type == EventUpdateType::timeline || type == EventUpdateType::history ||
                 type == EventUpdateType::decryptedTimelineQueue)) {
        Event ev = *full;
        ev.room = room.get();
        ev.roomId = roomId;
        EventStatus status = ev.status;
        const std::optional<QJsonObject> stored =
            co_await eventsBox().get(eventKey(roomId, ev.eventId), skipUnreadable(unreadableEvent));
        const std::optional<EventStatus> storedStatus =
            stored ? Event::statusFromJson(*stored) : std::nullopt;
        // A synced event is never downgraded by a late send result.
        if (status != EventStatus::synced && storedStatus == EventStatus::synced) {
            co_return;
        }
        if (status != EventStatus::error && storedStatus) {
            status = laterStatus(*storedStatus, status);
        }
        ev.status = status;
        const std::optional<QString> transactionId = ev.transactionId();
        if (running) {
            // A large sync stores tens of thousands of events: each is serialised where it is
            // written, not on this thread.
            eventsBox().putDeferred(
                eventKey(roomId, ev.eventId), [ev] { return ev.toJson(); }, *running);
        } else {
            co_await eventsBox().put(eventKey(roomId, ev.eventId), ev.toJson(), running);
        }

        const QString listKey = fragmentKey(roomId, isSent(status) ? QString() : sendingFragment);
        const auto placeInList = [&](QStringList &list) {
            const qsizetype index = list.indexOf(ev.eventId);
            if (index < 0) {
                if (type == EventUpdateType::history) {
                    list.append(ev.eventId);
                } else {
                    list.prepend(ev.eventId);
                }
                return true;
            }
            if (status == EventStatus::synced && storedStatus && isSent(*storedStatus) &&
                type == EventUpdateType::timeline) {
                list.removeAt(index);
                list.prepend(ev.eventId);
                return true;
            }
            return false;
        };
        co_await changeFragmentList(listKey, placeInList, running);
        if (isSent(status)) {
            const auto leaveSending = [&](QStringList &sending) {
                return sending.removeOne(ev.eventId);
            };
            co_await changeFragmentList(fragmentKey(roomId, sendingFragment), leaveSending,
                                        running);
            if (transactionId && *transactionId != ev.eventId) {
                co_await removeEvent(*transactionId, roomId, running);
            }
        }
    }

    if (event.stateKey() && (type == EventUpdateType::timeline || type == EventUpdateType::state ||
                             type == EventUpdateType::inviteState)) {
        const auto stateJson = [event, roomId] {
            QJsonObject json = event.toJson();
            if (event.full()) {
                json.insert(QStringLiteral("room_id"), roomId);
            }
            return json;
        };
        Box<QJsonObject> &box = event.type() == eventType::roomMember ? roomMembersBox()
                                : host.importantStateEvents().contains(event.type())
                                    ? preloadRoomStatesBox()
                                    : nonPreloadRoomStatesBox();
        const QString key = event.type() == eventType::roomMember
                                ? QString(TupleKey(roomId, *event.stateKey()))
                                : QString(TupleKey(roomId, event.type(), *event.stateKey()));
        if (running) {
            box.putDeferred(key, stateJson, *running);
        } else {
            co_await box.put(key, stateJson(), running);
        }
    }
}

QCoro::Task<void> ClientDatabase::removeEvent(QString eventId, QString roomId,
                                              StoreTransaction *running) {
    co_await eventsBox().deleteKey(eventKey(roomId, eventId), running);
    QStringList keys = co_await timelineFragmentsBox().getAllKeys();
    if (pendingFragments_) {
        for (auto it = pendingFragments_->cbegin(); it != pendingFragments_->cend(); ++it) {
            if (!keys.contains(it.key())) {
                keys.append(it.key());
            }
        }
    }
    for (const QString &key : std::as_const(keys)) {
        if (firstPart(key) != roomId) {
            continue;
        }
        QStringList kept = co_await fragmentList(key);
        if (kept.removeAll(eventId) > 0) {
            co_await putFragmentList(key, std::move(kept), running);
        }
    }
}

QCoro::Task<std::optional<Event>> ClientDatabase::getEventById(QString eventId, Room *room) {
    const QString key = eventKey(room->id(), eventId);
    const std::optional<QJsonObject> stored =
        co_await eventsBox().get(key, skipUnreadable(unreadableEvent));
    if (!stored) {
        co_return std::nullopt;
    }
    co_return storedEvent(unreadableEvent, key, copyJsonMap(*stored), room);
}

QCoro::Task<void> ClientDatabase::prefetchForEventUpdates(QString roomId,
                                                          const QList<RoomEvent> &events,
                                                          EventUpdateType type) {
    QStringList eventKeys;
    QStringList memberKeys;
    QStringList profileKeys;
    for (const RoomEvent &event : events) {
        const Event *full = event.full();
        if (full && (type == EventUpdateType::timeline || type == EventUpdateType::history)) {
            eventKeys.append(eventKey(roomId, full->eventId));
        }
        if (event.type() == eventType::roomMember && event.stateKey()) {
            profileKeys.append(*event.stateKey());
        }
        if (full && event.type() == eventType::roomMessage) {
            memberKeys.append(TupleKey(roomId, event.sender()));
        }
    }
    if (!eventKeys.isEmpty()) {
        co_await eventsBox().getAll(eventKeys, skipUnreadable(unreadableEvent));
    }
    if (!memberKeys.isEmpty()) {
        co_await roomMembersBox().getAll(memberKeys, skipUnreadable(unreadableMember));
    }
    if (!profileKeys.isEmpty()) {
        co_await userProfilesBox().getAll(profileKeys, skipUnreadable(unreadableProfile));
    }
}

QCoro::Task<void> ClientDatabase::prefetchForRoomsUpdate(const RoomsUpdate &update) {
    QStringList roomKeys;
    QStringList fragmentKeys;
    QStringList eventKeys;
    QStringList memberKeys;
    QStringList profileKeys;
    const auto addState = [&](const QString &type, const std::optional<QString> &stateKey) {
        if (type == eventType::roomMember && stateKey) {
            profileKeys.append(*stateKey);
        }
    };
    if (update.join) {
        for (auto it = update.join->cbegin(); it != update.join->cend(); ++it) {
            const QString &roomId = it.key();
            roomKeys.append(roomId);
            fragmentKeys << fragmentKey(roomId, QString()) << fragmentKey(roomId, sendingFragment);
            for (const MatrixEvent &event : it->state.value_or(QList<MatrixEvent>())) {
                addState(event.type, event.stateKey);
            }
            if (!it->timeline || !it->timeline->events) {
                continue;
            }
            for (const MatrixEvent &event : std::as_const(*it->timeline->events)) {
                eventKeys.append(eventKey(roomId, event.eventId));
                addState(event.type, event.stateKey);
                if (event.type == eventType::roomMessage) {
                    memberKeys.append(TupleKey(roomId, event.sender));
                }
            }
        }
    }
    if (update.invite) {
        for (auto it = update.invite->cbegin(); it != update.invite->cend(); ++it) {
            roomKeys.append(it.key());
            for (const StrippedStateEvent &event :
                 it->inviteState.value_or(QList<StrippedStateEvent>())) {
                addState(event.type, event.stateKey);
            }
        }
    }
    if (!roomKeys.isEmpty()) {
        co_await roomsBox().getAll(roomKeys, skipUnreadable(unreadableRoom));
    }
    if (!fragmentKeys.isEmpty()) {
        co_await timelineFragmentsBox().getAll(fragmentKeys, skipUnreadable(unreadableTimeline));
    }
    if (!eventKeys.isEmpty()) {
        co_await eventsBox().getAll(eventKeys, skipUnreadable(unreadableEvent));
    }
    if (!memberKeys.isEmpty()) {
        co_await roomMembersBox().getAll(memberKeys, skipUnreadable(unreadableMember));
    }
    if (!profileKeys.isEmpty()) {
        co_await userProfilesBox().getAll(profileKeys, skipUnreadable(unreadableProfile));
    }
}

QCoro::Task<std::optional<RoomMember>> ClientDatabase::getUser(QString userId, Room *room) {
    const QString key = TupleKey(room->id(), userId);
    const std::optional<QJsonObject> stored =
        co_await roomMembersBox().get(key, skipUnreadable(unreadableMember));
    if (!stored) {
        co_return std::nullopt;
    }
    try {
        co_return RoomMember::fromEvent(Event::fromJson(copyJsonMap(*stored), room));
    } catch (const std::exception &e) {
        warnUnreadable(unreadableMember, key, e);
    }
    co_return std::nullopt;
}

QCoro::Task<QList<std::optional<RoomMember>>> ClientDatabase::getUserInRooms(QString userId,
                                                                             QList<Room *> rooms) {
    QStringList keys;
    keys.reserve(rooms.size());
    for (const Room *room : std::as_const(rooms)) {
        keys.append(TupleKey(room->id(), userId));
    }
    const QList<std::optional<QJsonObject>> stored =
        co_await roomMembersBox().getAll(keys, skipUnreadable(unreadableMember));
    QList<std::optional<RoomMember>> members;
    members.reserve(rooms.size());
    for (qsizetype i = 0; i < rooms.size(); ++i) {
        std::optional<RoomMember> member;
        if (i < stored.size() && stored[i]) {
            try {
                member = RoomMember::fromEvent(Event::fromJson(copyJsonMap(*stored[i]), rooms[i]));
            } catch (const std::exception &e) {
                warnUnreadable(unreadableMember, keys[i], e);
            }
        }
        members.append(std::move(member));
    }
    co_return members;
}

QCoro::Task<std::optional<StoredProfile>> ClientDatabase::getStoredProfile(QString userId) {
    // A cached profile that does not read is fetched again.
    const std::optional<QJsonObject> stored =
        co_await userProfilesBox().get(userId, skipUnreadable(unreadableProfile));
    if (!stored) {
        co_return std::nullopt;
    }
    try {
        co_return StoredProfile::fromJson(*stored);
    } catch (const std::exception &e) {
        warnUnreadable(unreadableProfile, userId, e);
    }
    co_return std::nullopt;
}

QCoro::Task<void> ClientDatabase::storeProfile(QString userId, StoredProfile profile,
                                               StoreTransaction *running) {
    co_await userProfilesBox().put(userId, profile.toJson(), running);
}

QCoro::Task<void> ClientDatabase::markUserProfileAsOutdated(QString userId,
                                                            StoreTransaction *running) {
    // Marked on the stored object itself: a cached profile that no longer reads
    // must not fail the sync that carries the member's change.
    std::optional<QJsonObject> profile =
        co_await userProfilesBox().get(userId, skipUnreadable(unreadableProfile));
    if (!profile) {
        co_return;
    }
    profile->insert(QStringLiteral("outdated"), true);
    co_await userProfilesBox().put(userId, *profile, running);
}

QCoro::Task<QList<Event>> ClientDatabase::getEventList(Room *room, int start, bool onlySending,
                                                       std::optional<int> limit) {
    const QStringList timeline = co_await fragmentList(fragmentKey(room->id(), QString()));
    // GCC 12 miscompiles a co_await inside a conditional expression.
    QStringList sending;
    if (start == 0) {
        sending = co_await fragmentList(fragmentKey(room->id(), sendingFragment));
    }
    const qsizetype end =
        std::min<qsizetype>(start + limit.value_or(int(timeline.size())), timeline.size());
    QStringList ids = sending;
    if (!onlySending && start < timeline.size()) {
        ids.append(timeline.mid(start, end - start));
    }
    QStringList keys;
    for (const QString &id : std::as_const(ids)) {
        keys.append(eventKey(room->id(), id));
    }
    const auto values = co_await eventsBox().getAll(keys, skipUnreadable(unreadableEvent));
    QList<Event> events;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values[i]) {
            continue;
        }
        if (std::optional<Event> event =
                storedEvent(unreadableEvent, keys[i], copyJsonMap(*values[i]), room)) {
            events.append(std::move(*event));
        }
    }
    co_return events;
}

QCoro::Task<QStringList> ClientDatabase::getEventIdList(Room *room) {
    co_return co_await fragmentList(fragmentKey(room->id(), QString()));
}

QCoro::Task<QList<Event>> ClientDatabase::getNonPreloadRoomStates(Room *room,
                                                                  QStringList excludedTypes) {
    const QStringList allKeys = co_await nonPreloadRoomStatesBox().getAllKeys();
    // Every room's states share the box, and a start reads it once per room: a prefix test
    // per key, with nothing copied, and one read of the room's values.
    const QString prefix = room->id() + QLatin1Char('|');
    QStringList keys;
    for (const QString &key : allKeys) {
        if (!key.startsWith(prefix)) {
            continue;
        }
        const QStringView rest = QStringView(key).sliced(prefix.size());
        const QStringView type = rest.left(rest.indexOf(QLatin1Char('|')));
        if (std::none_of(excludedTypes.cbegin(), excludedTypes.cend(),
                         [type](const QString &excluded) { return excluded == type; })) {
            keys.append(key);
        }
    }
    const QList<std::optional<QJsonObject>> values =
        co_await nonPreloadRoomStatesBox().getAll(keys, skipUnreadable(unreadableState));
    QList<Event> events;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values[i]) {
            continue;
        }
        std::optional<Event> event =
            storedEvent(unreadableState, keys[i], copyJsonMap(*values[i]), room);
        if (event && event->stateKey) {
            events.append(std::move(*event));
        }
    }
    co_return events;
}

QCoro::Task<void> ClientDatabase::forgetRoom(QString roomId, StoreTransaction *running) {
    co_await deleteFragmentList(fragmentKey(roomId, QString()), running);
    Box<QJsonObject> *boxes[] = {&eventsBox(), &preloadRoomStatesBox(), &nonPreloadRoomStatesBox(),
                                 &roomMembersBox(), &roomAccountDataBox()};
    for (Box<QJsonObject> *box : boxes) {
        const QStringList keys = co_await box->getAllKeys();
        for (const QString &key : keys) {
            if (firstPart(key) == roomId) {
                co_await box->deleteKey(key, running);
            }
        }
    }
    co_await readReceiptsBox().deleteKey(roomId, running);
    co_await roomsBox().deleteKey(roomId, running);
}

QCoro::Task<void> ClientDatabase::storeRoomAccountData(QString roomId, BasicEvent event,
                                                       StoreTransaction *running) {
    co_await roomAccountDataBox().put(TupleKey(roomId, event.type), event.toJson(), running);
}

QCoro::Task<QList<QueuedToDeviceEvent>> ClientDatabase::getToDeviceEventQueue() {
    const BoxEntries<QJsonObject> stored = co_await toDeviceQueueBox().getAllValues(
        skipUnreadable(QStringLiteral("to-device message")));
    QList<QueuedToDeviceEvent> events;
    for (const auto &[key, value] : stored) {
        // An unreadable entry is left behind rather than stopping every later send.
        if (auto event = QueuedToDeviceEvent::fromStored(key, value)) {
            events.append(std::move(*event));
        }
    }
    std::stable_sort(
        events.begin(), events.end(),
        [](const QueuedToDeviceEvent &a, const QueuedToDeviceEvent &b) { return a.id < b.id; });
    co_return events;
}

QCoro::Task<void> ClientDatabase::addSeenDeviceId(QString userId, QString deviceId,
                                                  QString publicKeys, StoreTransaction *running) {
    co_await seenDeviceIdsBox().put(TupleKey(userId, deviceId), publicKeys, running);
}

QCoro::Task<void> ClientDatabase::addSeenPublicKey(QString publicKey, QString deviceId,
                                                   StoreTransaction *running) {
    co_await seenDeviceKeysBox().put(publicKey, deviceId, running);
}

QCoro::Task<void> ClientDatabase::deleteLastSentOlmMessage(QString userId, QString deviceId,
                                                           StoreTransaction *running) {
    co_await lastSentOlmMessagesBox().deleteKey(TupleKey(userId, deviceId), running);
}

} // namespace zv
