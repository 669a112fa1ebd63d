// Applying the room maps of a sync answer to the rooms, the streams and the store.

#include "api/async.h"
#include "api/json_reads.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "api/time_slice.h"
#include "client/client.h"
#include "client/push_rule_evaluator.h"
#include "room/room.h"
#include "room/room_member.h"
#include "room/timeline_display.h"
#include "store/tuple_key.h"

#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace zv {

bool isCallEventType(const QString &type) {
    static const QRegularExpression pattern(QStringLiteral(
        "^(m.call.|org.matrix.call.|org.matrix.msc3401.call.|com.tamrisk.call.|m.room.redaction)"));
    return pattern.match(type).hasMatch();
}

namespace {

QList<RoomEvent> roomEventsOf(const QList<MatrixEvent> &events, Room &room) {
    QList<RoomEvent> result;
    result.reserve(events.size());
    for (const MatrixEvent &event : events) {
        result.append(Event::fromMatrixEvent(event, &room));
    }
    return result;
}

QList<RoomEvent> roomEventsOf(const QList<StrippedStateEvent> &events) {
    QList<RoomEvent> result;
    result.reserve(events.size());
    for (const StrippedStateEvent &event : events) {
        result.append(event);
    }
    return result;
}

qsizetype indexOfRoom(const Client &client, const QString &roomId) {
    for (qsizetype i = 0; i < client.rooms.size(); ++i) {
        if (client.rooms[i]->id() == roomId) {
            return i;
        }
    }
    return -1;
}

Membership membershipOf(const JoinedRoomUpdate &) {
    return Membership::join;
}
Membership membershipOf(const InvitedRoomUpdate &) {
    return Membership::invite;
}
Membership membershipOf(const LeftRoomUpdate &) {
    return Membership::leave;
}

std::shared_ptr<Room> newRoomFor(Client &client, const QString &roomId,
                                 const JoinedRoomUpdate &update) {
    const auto counts = update.unreadNotifications.value_or(UnreadNotificationCounts{});
    return std::make_shared<Room>(&client, roomId, Membership::join,
                                  counts.notificationCount.value_or(0),
                                  counts.highlightCount.value_or(0),
                                  update.timeline ? update.timeline->prevBatch : std::nullopt,
                                  update.summary.value_or(RoomSummary{}));
}
std::shared_ptr<Room> newRoomFor(Client &client, const QString &roomId, const InvitedRoomUpdate &) {
    return std::make_shared<Room>(&client, roomId, Membership::invite);
}
std::shared_ptr<Room> newRoomFor(Client &client, const QString &roomId,
                                 const LeftRoomUpdate &update) {
    return std::make_shared<Room>(&client, roomId, Membership::leave, 0, 0,
                                  update.timeline ? update.timeline->prevBatch : std::nullopt);
}

// A room made for the update ahead of its turn is taken when the client still lacks the room.
template <typename Update>
std::shared_ptr<Room> updateRoomsByRoomUpdate(Client &client, const QString &roomId,
                                              const Update &update,
                                              std::shared_ptr<Room> madeAhead = nullptr) {
    const qsizetype index = indexOfRoom(client, roomId);
    const Membership membership = membershipOf(update);
    std::shared_ptr<Room> room = index >= 0  ? client.rooms[index]
                                 : madeAhead ? std::move(madeAhead)
                                             : newRoomFor(client, roomId, update);
    if (index < 0) {
        if (membership == Membership::invite) {
            client.rooms.prepend(room);
        } else if (membership == Membership::join) {
            client.rooms.append(room);
        }
        return room;
    }
    if constexpr (std::is_same_v<Update, InvitedRoomUpdate>) {
        room->applyInvite();
    } else if constexpr (std::is_same_v<Update, LeftRoomUpdate>) {
        client.rooms.removeAt(index);
    } else {
        room->applyJoinedUpdate(update);
    }
    return room;
}

// History never overwrites newer state: an existing state wins when it is
// later, or carries no time at all.
QList<RoomEvent> withoutOlderState(const Room &room, const QList<RoomEvent> &events) {
    QList<RoomEvent> kept;
    for (const RoomEvent &event : events) {
        const RoomEvent *existing =
            room.stateEvent(event.type(), event.stateKey().value_or(QString()));
        if (existing) {
            const Event *old = existing->full();
            const Event *incoming = event.full();
            if (!old || (incoming && old->originServerTs > incoming->originServerTs)) {
                continue;
            }
        }
        kept.append(event);
    }
    return kept;
}

Event placeholderPreview(Client &client, Room &room,
                         const std::optional<TimelineUpdate> &timeline) {
    QDateTime time = client.clock().now();
    if (timeline && timeline->events && !timeline->events->isEmpty()) {
        time = timeline->events->first().originServerTs;
    }
    return Event(QJsonObject{{QStringLiteral("body"), QStringLiteral("Refreshing last event...")}},
                 eventType::refreshingLastEvent, client.generateUniqueTransactionId(),
                 client.userID().value_or(QString()), time, &room);
}

// The push rules' view of one event of a room.
class RoomEventPushContext : public PushRuleContext {
public:
    RoomEventPushContext(const Event &event, const Room &room, std::optional<QString> ownUserId)
        : event_(event)
        , room_(room)
        , ownUserId_(std::move(ownUserId)) {}

    QJsonObject eventJson() const override { return event_.MatrixEvent::toJson(); }
    QString roomId() const override { return room_.id(); }
    int joinedMemberCount() const override {
        if (room_.summary().joinedMemberCount) {
            return *room_.summary().joinedMemberCount;
        }
        return int(room_.members({Membership::join}).size());
    }
    std::optional<QString> ownDisplayName() const override {
        if (!ownUserId_) {
            return std::nullopt;
        }
        const RoomEvent *own = room_.stateEvent(eventType::roomMember, *ownUserId_);
        const QJsonValue name =
            own ? own->content().value(QStringLiteral("displayname")) : QJsonValue();
        return name.isString() ? std::optional(name.toString()) : std::nullopt;
    }
    bool canNotify(const QString &userId, const QString &key) const override {
        return room_.canDo(userId, key);
    }

private:
    const Event &event_;
    const Room &room_;
    std::optional<QString> ownUserId_;
};

// The progress of a room map, for the sync status: the line shows whole percents, so a
// status for each of a thousand rooms would only have the list redrawn a thousand times.
class RoomsProgress {
public:
    explicit RoomsProgress(qsizetype total)
        : total_(total) {}

    // The progress after one more room, when it shows a percent not shown yet or ends the map.
    std::optional<double> next() {
        const double progress = double(++done_) / double(total_);
        const long percent = std::lround(progress * 100);
        if (percent == shownPercent_ && done_ < total_) {
            return std::nullopt;
        }
        shownPercent_ = percent;
        return progress;
    }

private:
    qsizetype total_;
    qsizetype done_ = 0;
    long shownPercent_ = -1;
};

} // namespace

Client *Client::of(const Room &room) {
    return qobject_cast<Client *>(room.host());
}

std::shared_ptr<Room> Client::getRoomById(const QString &roomId) const {
    if (roomLookupHint_ < rooms.size() && rooms[roomLookupHint_]->id() == roomId) {
        return rooms[roomLookupHint_];
    }
    const qsizetype index = indexOfRoom(*this, roomId);
    if (index < 0) {
        return nullptr;
    }
    roomLookupHint_ = index;
    return rooms[index];
}

bool Client::isCompanyOwner() const {
    for (const auto &room : rooms) {
        if (isAnnouncementsRoom(*room)) {
            const RoomEvent *create = room->stateEvent(eventType::roomCreate);
            return create && userId_ && create->sender() == *userId_;
        }
    }
    return false;
}

QCoro::Task<void> Client::loadRoomList() {
    QPointer<Client> self(this);
    QList<std::shared_ptr<Room>> loaded = co_await database_->getRoomList(*this);
    if (self) {
        rooms = std::move(loaded);
    }
}

QCoro::Task<void> Client::handleRooms(const RoomsUpdate &update, std::optional<Direction> direction,
                                      StoreTransaction *transaction) {
    // The fragment lists of a room change with each of its events; inside a
    // transaction they are written once, after the last room.
    const bool batching = transaction && database_->beginFragmentBatch();
    const EventUpdateType timelineType =
        direction == Direction::b ? EventUpdateType::history : EventUpdateType::timeline;
    // With the reads fetched ahead, the rooms of a large answer would run in one stretch: the
    // thread goes back to the event loop once a slice is used up.
    TimeSlice slice;
    try {
        co_await database_->prefetchForRoomsUpdate(update);
        if (update.join) {
            const auto &map = *update.join;
            // The new rooms are made together first: made one by one among the store rows of
            // the rooms before them, each room's own small pieces would keep pages of that
            // short-lived memory from going back once a large answer is handled.
            QHash<QString, std::shared_ptr<Room>> madeAhead;
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                if (indexOfRoom(*this, it.key()) < 0) {
                    madeAhead.insert(it.key(), newRoomFor(*this, it.key(), it.value()));
                }
            }
            RoomsProgress progress(map.size());
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                if (const std::optional<double> shown = progress.next()) {
                    onSyncStatus.add(SyncStatusUpdate{SyncStatus::processing, {}, shown});
                }
                const QString &roomId = it.key();
                const JoinedRoomUpdate &room = it.value();
                std::shared_ptr<Room> target =
                    updateRoomsByRoomUpdate(*this, roomId, room, madeAhead.take(roomId));
                const bool limited = room.timeline && room.timeline->limited.value_or(false);
                if (limited) {
                    co_await database_->deleteFragmentList(TupleKey(roomId, QString()),
                                                           transaction);
                    target->setLastEvent(std::nullopt);
                }
                if (direction == Direction::b) {
                    co_await target->loadRemainingStates();
                }
                QList<RoomEvent> state =
                    roomEventsOf(room.state.value_or(QList<MatrixEvent>()), *target);
                if (direction == Direction::b) {
                    state = withoutOlderState(*target, state);
                }
                if (!state.isEmpty()) {
                    co_await handleRoomEvents(*target, state, EventUpdateType::state, transaction,
                                              true, true);
                }
                if (room.timeline && room.timeline->events && !room.timeline->events->isEmpty()) {
                    co_await handleRoomEvents(*target,
                                              roomEventsOf(*room.timeline->events, *target),
                                              timelineType, transaction, true, true);
                }
                if (room.ephemeral && !room.ephemeral->isEmpty()) {
                    co_await target->applyEphemeralEvents(*room.ephemeral, transaction);
                }
                for (const BasicEvent &event : room.accountData.value_or(QList<BasicEvent>())) {
                    co_await database_->storeRoomAccountData(roomId, event, transaction);
                    target->applyRoomAccountData(event);
                }
                const bool placeholder = target->lastEvent() && target->lastEvent()->type ==
                                                                    eventType::refreshingLastEvent;
                if (placeholder || (limited && !target->lastEvent())) {
                    target->setLastEvent(placeholderPreview(*this, *target, room.timeline));
                    runDetached([](std::shared_ptr<Room> r) -> QCoro::Task<void> {
                        co_await r->refreshLastEvent();
                    }(target));
                }
                co_await database_->storeRoomUpdate(roomId, room, target->lastEvent(), *this,
                                                    transaction);
                if (slice.due()) {
                    co_await slice.pause();
                }
            }
        }
        if (update.leave) {
            const auto &map = *update.leave;
            RoomsProgress progress(map.size());
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                if (const std::optional<double> shown = progress.next()) {
                    onSyncStatus.add(SyncStatusUpdate{SyncStatus::processing, {}, shown});
                }
                const QString &roomId = it.key();
                const LeftRoomUpdate &room = it.value();
                const bool known = indexOfRoom(*this, roomId) >= 0;
                std::shared_ptr<Room> target = updateRoomsByRoomUpdate(*this, roomId, room);
                if (room.timeline && room.timeline->events && !room.timeline->events->isEmpty()) {
                    co_await handleRoomEvents(*target,
                                              roomEventsOf(*room.timeline->events, *target),
                                              timelineType, transaction, false);
                }
                for (const BasicEvent &event : room.accountData.value_or(QList<BasicEvent>())) {
                    target->applyRoomAccountData(event);
                }
                if (room.state && !room.state->isEmpty()) {
                    co_await handleRoomEvents(*target, roomEventsOf(*room.state, *target),
                                              EventUpdateType::state, transaction, false);
                }
                if (slice.due()) {
                    co_await slice.pause();
                }
                if (!known && indexOfRoom(*this, roomId) < 0) {
                    Logger::instance().debug(
                        QStringLiteral("Skip store LeftRoomUpdate for unknown room"), roomId);
                    continue;
                }
                co_await database_->storeRoomUpdate(roomId, room, target->lastEvent(), *this,
                                                    transaction);
            }
        }
        if (update.invite) {
            const auto &map = *update.invite;
            RoomsProgress progress(map.size());
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                if (const std::optional<double> shown = progress.next()) {
                    onSyncStatus.add(SyncStatusUpdate{SyncStatus::processing, {}, shown});
                }
                const QString &roomId = it.key();
                const InvitedRoomUpdate &room = it.value();
                std::shared_ptr<Room> target = updateRoomsByRoomUpdate(*this, roomId, room);
                if (room.inviteState && !room.inviteState->isEmpty()) {
                    co_await handleRoomEvents(*target, roomEventsOf(*room.inviteState),
                                              EventUpdateType::inviteState, transaction, true,
                                              true);
                }
                co_await database_->storeRoomUpdate(roomId, room, target->lastEvent(), *this,
                                                    transaction);
                if (slice.due()) {
                    co_await slice.pause();
                }
            }
        }
    } catch (...) {
        if (batching) {
            database_->dropFragmentBatch();
        }
        throw;
    }
    if (batching) {
        co_await database_->flushFragmentBatch(transaction);
    }
}

QCoro::Task<void> Client::handleRoomEvents(Room &room, QList<RoomEvent> events,
                                           EventUpdateType type, StoreTransaction *transaction,
                                           bool store, bool prefetched) {
    QList<Event> callEvents;
    if (store && !prefetched && events.size() > 1) {
        co_await database_->prefetchForEventUpdates(room.id(), events, type);
    }
    for (RoomEvent event : std::as_const(events)) {
        if (event.type() == eventType::roomEncryption) {
            if (room.encryptionAlgorithm()) {
                const RoomEvent *current = room.stateEvent(eventType::roomEncryption);
                const auto incoming =
                    tryGetValue<QString>(event.content(), QStringLiteral("algorithm"));
                const auto inForce =
                    current ? tryGetValue<QString>(current->content(), QStringLiteral("algorithm"))
                            : std::nullopt;
                if (incoming != inForce) {
                    Logger::instance().wtf(
                        QStringLiteral("Received an `m.room.encryption` event in a room, where "
                                       "encryption is already enabled! This event must be "
                                       "ignored as it could be an attack!"),
                        QString::fromUtf8(
                            QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact)));
                    continue;
                }
            }
            Logger::instance().info(QStringLiteral("End to end encryption enabled in"), room.id());
            trackedUsersCache.reset();
        }

        if (event.full() && event.type() == eventType::roomEncrypted && encryption_ &&
            encryption_->olmAccountReady()) {
            Event encrypted = *event.full();
            encrypted.room = &room;
            encrypted.roomId = room.id();
            Event decrypted = co_await encryption_->decryptRoomEvent(std::move(encrypted));
            if (decrypted.type == eventType::roomEncrypted) {
                undecryptedEvents.append({clock().now(), decrypted});
            }
            event = RoomEvent(std::move(decrypted));
        }

        if (event.type() == eventType::roomMember && event.stateKey()) {
            co_await database_->markUserProfileAsOutdated(*event.stateKey(), transaction);
            onUserProfileUpdate.add(*event.stateKey());
        }

        if (event.type() == eventType::roomMessage && event.full() && !room.directChatPartnerId() &&
            !room.stateEvent(eventType::roomMember, event.sender())) {
            if (auto member = co_await database_->getUser(event.sender(), &room)) {
                room.storeStateEvent(StrippedStateEvent(*member));
            }
        }

        co_await updateRoomsByEventUpdate(room, event, type);
        if (store) {
            co_await database_->storeEventUpdate(room.id(), event, type, *this, transaction);
        }
        onEventUpdate.add(EventUpdateMarker{type});
        if (encryption_ && encryption_->olmAccountReady() && event.full()) {
            Event update = *event.full();
            update.room = &room;
            update.roomId = room.id();
            co_await encryption_->handleEventUpdate(std::move(update), type);
        }

        const bool sinceTokenSet = prevBatch_ && !prevBatch_->isEmpty();
        if (const Event *full = event.full()) {
            if (type == EventUpdateType::timeline) {
                onTimelineEvent.add(*full);
                // Before the first push rules arrive the evaluator is empty and never notifies.
                if (sinceTokenSet && full->sender != userId_.value_or(QString()) &&
                    room.notificationCount() > 0 &&
                    pushRuleEvaluator().match(RoomEventPushContext(*full, room, userId_)).notify) {
                    onNotification.add(*full);
                }
            } else if (type == EventUpdateType::history) {
                onHistoryEvent.add(*full);
            }
            if (sinceTokenSet &&
                (type == EventUpdateType::timeline ||
                 type == EventUpdateType::decryptedTimelineQueue) &&
                isCallEventType(full->type)) {
                callEvents.append(*full);
            }
        }
        if (sinceTokenSet && type == EventUpdateType::inviteState &&
            event.type() == eventType::roomMember && userId_ && event.stateKey() == *userId_) {
            onNotification.add(Event(
                event.content(), eventType::roomMember, QStringLiteral("invite_for_") + room.id(),
                event.sender(), clock().now(), &room, EventStatus::synced, std::nullopt, *userId_));
        }
    }
    if (!callEvents.isEmpty()) {
        onCallEvents.add(callEvents);
    }
}

QCoro::Task<void> Client::updateRoomsByEventUpdate(Room &room, const RoomEvent &event,
                                                   EventUpdateType type) {
    if (type == EventUpdateType::history) {
        co_return;
    }
    if (type == EventUpdateType::inviteState) {
        room.storeStateEvent(event);
        room.onUpdate.add(room.id());
        co_return;
    }
    if (type == EventUpdateType::decryptedTimelineQueue) {
        room.onUpdate.add(room.id());
        co_return;
    }
    const Event *full = event.full();
    if (!full) {
        Logger::instance().wtf(QStringLiteral("Passed in a StrippedStateEvent with ") +
                               toText(type) +
                               QStringLiteral(" to _updateRoomsByEventUpdate(). This should "
                                              "never happen!"));
        co_return;
    }
    Event ev = *full;
    ev.room = &room;
    ev.roomId = room.id();
    if (ev.stateKey) {
        if (!room.partial() || importantStateEvents().contains(ev.type) ||
            (ev.type == eventType::roomMember && room.stateEvent(ev.type, *ev.stateKey))) {
            room.storeStateEvent(ev);
        }
        if (room.encryptionAlgorithm() && room.membership() == Membership::join &&
            ev.type == eventType::roomMember && trackedUsersCache) {
            const QString membership = ev.content.value(QStringLiteral("membership")).toString();
            if (membership == QLatin1String("join") || membership == QLatin1String("invite")) {
                trackedUsersCache->insert(*ev.stateKey);
            }
        }
    }
    if (type == EventUpdateType::timeline) {
        co_await room.applyToLastEvent(ev);
    }
    room.onUpdate.add(room.id());
}

void Client::removeRoom(const QString &roomId) {
    rooms.removeIf([&](const std::shared_ptr<Room> &room) { return room->id() == roomId; });
}

QCoro::Task<QSet<QString>> Client::encryptedRoomParticipants() {
    QSet<QString> participants;
    const QList<std::shared_ptr<Room>> joinedRooms = rooms;
    const QSet<Membership> filter{Membership::join, Membership::invite};
    for (const std::shared_ptr<Room> &room : joinedRooms) {
        if (room->membership() != Membership::join || !room->encryptionAlgorithm()) {
            continue;
        }
        try {
            const QList<RoomMember> members = co_await room->loadMembers(filter, true);
            for (const RoomMember &member : members) {
                participants.insert(member.userId());
            }
        } catch (const std::exception &e) {
            Logger::instance().error(QStringLiteral("[E2EE] Failed to fetch participants"), e);
        }
    }
    co_return participants;
}

} // namespace zv
