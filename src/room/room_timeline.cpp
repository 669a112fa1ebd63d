// Opening a room's timeline, paging its history from the server and forgetting it.

#include "api/exception.h"
#include "api/json_text.h"
#include "api/matrix_names.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_store.h"

#include <QSet>

#include <algorithm>

namespace zv {

namespace {

bool canRequestSession(const Event &event) {
    return event.type == eventType::roomEncrypted &&
           event.content.value(QStringLiteral("can_request_session")).toBool();
}

} // namespace

QCoro::Task<std::shared_ptr<Timeline>> Room::openTimeline(int limit,
                                                          std::optional<QString> eventContextId,
                                                          Timeline::IndexCallback onChange,
                                                          Timeline::IndexCallback onInsert,
                                                          Timeline::UpdateCallback onUpdate) {
    const std::shared_ptr<Room> self = weak_from_this().lock();
    co_await loadRemainingStates();
    RoomStore &database = host_->roomStore();
    QList<Event> events;
    if (membership_ != Membership::leave) {
        auto read = [this, &database, limit](StoreTransaction &) -> QCoro::Task<QList<Event>> {
            co_return co_await database.getEventList(this, 0, false, limit);
        };
        events = co_await database.transaction(std::move(read));
    }
    TimelineChunk chunk{membership_ == Membership::leave ? prevBatch_.value_or(QString())
                                                         : QString(),
                        QString(), events};
    if (eventContextId && std::none_of(events.cbegin(), events.cend(), [&](const Event &event) {
            return event.eventId == *eventContextId;
        })) {
        chunk = co_await fetchEventContext(*eventContextId);
    }
    auto timeline = std::make_shared<Timeline>(this, std::move(chunk), std::move(onChange),
                                               std::move(onInsert), std::move(onUpdate));

    if (!eventContextId) {
        QSet<QString> senders;
        for (const Event &event : std::as_const(timeline->chunk.events)) {
            senders.insert(event.sender);
        }
        for (const QString &sender : std::as_const(senders)) {
            if (stateEvent(eventType::roomMember, sender)) {
                continue;
            }
            if (auto member = co_await database.getUser(sender, this)) {
                storeStateEvent(StrippedStateEvent(*member));
            }
        }
    }

    if (host_->encryptionEnabled() && encryptionAlgorithm()) {
        if (!eventContextId) {
            auto decrypt = [this, &timeline](StoreTransaction &t) -> QCoro::Task<void> {
                QList<Event> &held = timeline->chunk.events;
                for (qsizetype i = 0; i < held.size(); ++i) {
                    if (!canRequestSession(held[i])) {
                        continue;
                    }
                    Event decrypted = co_await host_->decryptRoomEvent(held[i]);
                    if (membership_ != Membership::leave) {
                        co_await host_->roomStore().storeEventUpdate(
                            id_, decrypted, EventUpdateType::history, *host_, &t);
                    }
                    held[i] = decrypted;
                    timeline->addRelation(decrypted);
                }
            };
            co_await database.transaction(std::move(decrypt));
        } else {
            for (Event &event : timeline->chunk.events) {
                if (event.type == eventType::roomEncrypted) {
                    event = co_await host_->decryptRoomEvent(event);
                    timeline->addRelation(event);
                }
            }
        }
    }

    if (eventContextId) {
        co_await timeline->fetchPollReferences(timeline->chunk.events);
    }
    co_return timeline;
}

QCoro::Task<TimelineChunk> Room::fetchEventContext(QString eventId) {
    const std::shared_ptr<Room> self = weak_from_this().lock();
    const EventContextResponse answer = co_await host_->api().getEventContext(id_, eventId);
    QList<MatrixEvent> raw = answer.eventsAfter.value_or(QList<MatrixEvent>());
    std::reverse(raw.begin(), raw.end());
    if (answer.event) {
        raw.append(*answer.event);
    }
    raw.append(answer.eventsBefore.value_or(QList<MatrixEvent>()));
    QList<Event> events;
    events.reserve(raw.size());
    for (const MatrixEvent &event : std::as_const(raw)) {
        events.append(Event::fromMatrixEvent(event, this));
    }
    if (host_->encryptionEnabled() && encryptionAlgorithm()) {
        for (Event &event : events) {
            if (canRequestSession(event)) {
                event = co_await host_->decryptRoomEvent(event);
            }
        }
    }
    co_return TimelineChunk{answer.start.value_or(QString()), answer.end.value_or(QString()),
                            events};
}

QCoro::Task<int> Room::requestHistory(int historyCount, Direction direction,
                                      std::function<void()> onHistoryReceived,
                                      std::optional<StateFilter> filter) {
    const std::shared_ptr<Room> self = weak_from_this().lock();
    if (!prevBatch_) {
        throw Exception(QStringLiteral("Tried to request history without a prev_batch token"));
    }
    StateFilter stateFilter = filter.value_or(StateFilter());
    if (!stateFilter.lazyLoadMembers) {
        stateFilter.lazyLoadMembers = true;
    }
    const QString filterText = QString::fromUtf8(encodeJson(stateFilter.toJson()));
    const GetRoomEventsResponse answer =
        co_await host_->api().getRoomEvents(id_, direction, historyCount, filterText, prevBatch_);
    if (onHistoryReceived) {
        onHistoryReceived();
    }
    RoomHost *owner = host_;
    auto apply = [this, owner, &answer, direction](StoreTransaction &t) -> QCoro::Task<void> {
        if (membership_ != Membership::leave && direction == Direction::b) {
            prevBatch_ = answer.end;
            std::optional<QJsonObject> record = co_await owner->roomStore().roomsBox().get(id_);
            if (record) {
                record->insert(QStringLiteral("prev_batch"),
                               answer.end ? QJsonValue(*answer.end) : QJsonValue());
                co_await owner->roomStore().roomsBox().put(id_, *record, &t);
            }
        }
        // The last page of a room's history comes without an end token: its events are
        // stored and shown like any other page's, and the cleared prevBatch ends the paging.
        if (answer.chunk.isEmpty()) {
            co_return;
        }
        TimelineUpdate timeline;
        QList<MatrixEvent> events = answer.chunk;
        if (direction == Direction::f) {
            std::reverse(events.begin(), events.end());
        }
        timeline.events = events;
        timeline.limited = false;
        timeline.prevBatch = direction == Direction::b ? answer.end : std::optional(answer.start);
        RoomsUpdate rooms;
        if (membership_ == Membership::join) {
            JoinedRoomUpdate joined;
            joined.state = answer.state;
            joined.timeline = timeline;
            rooms.join = QMap<QString, JoinedRoomUpdate>{{id_, joined}};
        } else {
            LeftRoomUpdate left;
            left.state = answer.state;
            left.timeline = timeline;
            rooms.leave = QMap<QString, LeftRoomUpdate>{{id_, left}};
        }
        SyncUpdate update;
        update.rooms = rooms;
        co_await owner->handleSync(std::move(update), direction, &t);
    };
    co_await owner->roomStore().transaction(std::move(apply));
    co_return int(answer.chunk.size());
}

QCoro::Task<void> Room::forget() {
    const std::shared_ptr<Room> self = weak_from_this().lock();
    RoomHost *owner = host_;
    const QString roomId = id_;
    co_await owner->roomStore().forgetRoom(roomId);
    co_await owner->api().forgetRoom(roomId);
    owner->removeRoom(roomId);
}

} // namespace zv
