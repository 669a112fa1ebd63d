#include "room/timeline.h"

#include "api/json_text.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "api/sync_filter.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_store.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace zv {

namespace {

const QString referenceRelation = QStringLiteral("m.reference");

// Whether `held` stands for the same event as `incoming`: a local echo and its
// server copy share the transaction id.
bool isSameEvent(const Event &held, const Event &incoming) {
    const std::optional<QString> heldTransaction = held.transactionId();
    const std::optional<QString> transaction = incoming.transactionId();
    if (held.eventId == incoming.eventId || heldTransaction == incoming.eventId) {
        return true;
    }
    return transaction && (held.eventId == *transaction || heldTransaction == transaction);
}

std::optional<QString> redactedEventId(const Event &redaction) {
    if (redaction.redacts) {
        return redaction.redacts;
    }
    const QJsonValue value = redaction.content.value(QStringLiteral("redacts"));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

QString lazyLoadingFilter() {
    StateFilter filter;
    filter.lazyLoadMembers = true;
    return QString::fromUtf8(encodeJson(filter.toJson()));
}

bool shouldDecrypt(const Room &room) {
    return room.host() && room.host()->encryptionEnabled() && room.encryptionAlgorithm();
}

} // namespace

Timeline::Timeline(Room *room, TimelineChunk chunk, IndexCallback onChange, IndexCallback onInsert,
                   UpdateCallback onUpdate)
    : room(room)
    , onUpdate(std::move(onUpdate))
    , onChange(std::move(onChange))
    , onInsert(std::move(onInsert))
    , chunk(std::move(chunk))
    , roomHolder_(room->weak_from_this().lock())
    , context_(std::make_unique<QObject>()) {
    if (RoomHost *host = room->host()) {
        onTimelineEventSubscription_ =
            host->onTimelineEvent.listen(context_.get(), [this](const Event &event) {
                applyEvent(event, EventUpdateType::timeline);
            });
        onHistoryEventSubscription_ =
            host->onHistoryEvent.listen(context_.get(), [this](const Event &event) {
                applyEvent(event, EventUpdateType::history);
            });
        onSyncSubscription_ = host->onSync.listen(context_.get(), [this](const SyncUpdate &update) {
            if (!update.rooms || !update.rooms->join) {
                return;
            }
            const auto entry = update.rooms->join->constFind(this->room->id());
            if (entry != update.rooms->join->constEnd() && entry->timeline &&
                entry->timeline->limited.value_or(false)) {
                pruneAfterLimitedSync(update);
            }
        });
    }
    onSessionKeyReceivedSubscription_ =
        room->onSessionKeyReceived.listen(context_.get(), [this](const QString &sessionId) {
            runDetached(retryDecryption(sessionId));
        });
    if (RoomHost *host = room->host()) {
        onSendCancelledSubscription_ =
            host->onSendCancelled.listen(context_.get(), [this](const QString &transactionId) {
                removeEventById(transactionId);
            });
    }
    for (const Event &event : std::as_const(this->chunk.events)) {
        addRelation(event);
    }
    if (!this->chunk.nextBatch.isEmpty()) {
        allowNewEvents = false;
        isFragmentedTimeline = true;
        storeHistoryExhausted = true;
    }
}

Timeline::~Timeline() = default;

void Timeline::cancelSubscriptions() {
    onTimelineEventSubscription_.cancel();
    onHistoryEventSubscription_.cancel();
    onSyncSubscription_.cancel();
    onSessionKeyReceivedSubscription_.cancel();
    onSendCancelledSubscription_.cancel();
}

void Timeline::notifyUpdate() const {
    if (onUpdate) {
        onUpdate();
    }
}

void Timeline::addRelation(const Event &event) {
    const std::optional<QString> relationType = event.relationType();
    const std::optional<QString> relatedId = event.relatesToEventId();
    if (!relationType || !relatedId) {
        return;
    }
    QList<Event> &set = relations[*relatedId][*relationType];
    set.removeIf([&](const Event &held) { return isSameEvent(held, event); });
    set.append(event);
    if (onChange) {
        // The related event may not be loaded (yet); then there is no row to change.
        const int index = indexOfEvent(*relatedId);
        if (index < chunk.events.size()) {
            onChange(index);
        }
    }
}

void Timeline::removeRelation(const Event &event) {
    relations.remove(event.eventId);
    if (const std::optional<QString> transaction = event.transactionId()) {
        relations.remove(*transaction);
    }
    for (auto &byType : relations) {
        for (auto &set : byType) {
            set.removeIf([&](const Event &held) { return isSameEvent(held, event); });
        }
    }
}

int Timeline::indexOfEvent(const QString &eventId,
                           const std::optional<QString> &transactionId) const {
    for (int i = 0; i < chunk.events.size(); ++i) {
        const Event &event = chunk.events[i];
        const std::optional<QString> held = event.transactionId();
        if (event.eventId == eventId || held == eventId ||
            (transactionId && (event.eventId == *transactionId || held == transactionId))) {
            return i;
        }
    }
    return int(chunk.events.size());
}

void Timeline::removeEventById(const QString &id) {
    const int index = indexOfEvent(id);
    if (index >= chunk.events.size()) {
        return;
    }
    removeRelation(chunk.events[index]);
    chunk.events.removeAt(index);
    notifyUpdate();
}

void Timeline::pruneAfterLimitedSync(const SyncUpdate &update) {
    QSet<QString> kept;
    const JoinedRoomUpdate joined = update.rooms->join->value(room->id());
    for (const MatrixEvent &event : joined.timeline->events.value_or(QList<MatrixEvent>())) {
        kept.insert(event.eventId);
    }
    chunk.events.removeIf([&](const Event &event) { return !kept.contains(event.eventId); });
}

int Timeline::firstNonFailedIndex(const QList<Event> &events) {
    for (int i = 0; i < events.size(); ++i) {
        if (events[i].status != EventStatus::error) {
            return i;
        }
    }
    return int(events.size());
}

void Timeline::applyEvent(const Event &event, EventUpdateType type) {
    const QString roomId = event.roomId.value_or(event.room ? event.room->id() : QString());
    if (roomId != room->id() || !allowNewEvents ||
        (type != EventUpdateType::timeline && type != EventUpdateType::history)) {
        return;
    }
    try {
        applyEventUnchecked(event, type);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Handle event update failed"), e);
    }
}

void Timeline::applyEventUnchecked(const Event &incoming, EventUpdateType type) {
    Event event = incoming;
    event.room = room;
    QList<Event> &events = chunk.events;
    if (type == EventUpdateType::history &&
        std::any_of(events.cbegin(), events.cend(),
                    [&](const Event &held) { return held.eventId == event.eventId; })) {
        return;
    }
    const int index = indexOfEvent(event.eventId, event.transactionId());
    if (index < events.size()) {
        const EventStatus old = events[index].status;
        const bool mayFail = event.status == EventStatus::error && old == EventStatus::sending;
        if (old == EventStatus::synced && event.status != EventStatus::synced) {
            // A send result that comes after the server's copy changes nothing of it: the
            // echo's time is this device's, and a vote or an edit is judged by the server's.
            event = events[index];
        } else if (!mayFail && laterStatus(event.status, old) == old) {
            event.status = old;
        }
        events[index] = event;
        addRelation(event);
        if (onChange) {
            onChange(index);
        }
    } else {
        const int at =
            type == EventUpdateType::timeline ? firstNonFailedIndex(events) : int(events.size());
        events.insert(at, event);
        if (onInsert) {
            onInsert(at);
        }
        addRelation(event);
    }

    if (event.type == eventType::roomRedaction) {
        const std::optional<QString> targetId = redactedEventId(event);
        const auto target =
            targetId ? std::find_if(events.begin(), events.end(),
                                    [&](const Event &held) { return held.eventId == *targetId; })
                     : events.end();
        if (target != events.end()) {
            removeRelation(*target);
            const std::optional<QString> relatedId = target->relatesToEventId();
            if (onChange && relatedId) {
                const int relatedIndex = indexOfEvent(*relatedId);
                if (relatedIndex < events.size()) {
                    onChange(relatedIndex);
                }
            } else {
                target->applyRedaction(event);
                if (onChange) {
                    onChange(int(target - events.begin()));
                }
            }
        }
    }
    if (!historyBatchArriving) {
        notifyUpdate();
    }
}

QCoro::Task<void> Timeline::retryDecryption(QString sessionId) {
    const std::shared_ptr<Timeline> self = weak_from_this().lock();
    if (!shouldDecrypt(*room)) {
        co_return;
    }
    RoomHost *host = room->host();
    bool changed = false;
    auto work = [this, host, &sessionId, &changed](StoreTransaction &t) -> QCoro::Task<void> {
        QStringList candidates;
        for (const Event &event : std::as_const(chunk.events)) {
            if (event.type == eventType::roomEncrypted &&
                event.messageType() == msgType::badEncrypted &&
                event.content.value(QStringLiteral("session_id")).toString() == sessionId) {
                candidates.append(event.eventId);
            }
        }
        for (const QString &eventId : std::as_const(candidates)) {
            const int before = indexOfEvent(eventId);
            if (before >= chunk.events.size()) {
                continue;
            }
            Event decrypted = co_await host->decryptRoomEvent(chunk.events[before]);
            co_await host->roomStore().storeEventUpdate(room->id(), decrypted,
                                                        EventUpdateType::history, *host, &t);
            // The list may have moved while decrypting.
            const int index = indexOfEvent(eventId);
            if (index >= chunk.events.size()) {
                continue;
            }
            chunk.events[index] = decrypted;
            addRelation(decrypted);
            if (onChange) {
                onChange(index);
            }
            if (decrypted.type != eventType::roomEncrypted) {
                changed = true;
            }
        }
    };
    co_await host->roomStore().transaction(std::move(work));
    if (changed) {
        notifyUpdate();
    }
}

QCoro::Task<void> Timeline::requestHistory() {
    if (isRequestingHistory) {
        co_return;
    }
    const std::shared_ptr<Timeline> self = weak_from_this().lock();
    isRequestingHistory = true;
    std::exception_ptr failure;
    try {
        co_await requestEvents(Direction::b, room->membership() == Membership::leave);
    } catch (...) {
        failure = std::current_exception();
    }
    endPaging(isRequestingHistory);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> Timeline::requestFuture() {
    if (allowNewEvents || isRequestingFuture) {
        co_return;
    }
    const std::shared_ptr<Timeline> self = weak_from_this().lock();
    isRequestingFuture = true;
    std::exception_ptr failure;
    try {
        co_await requestEvents(Direction::f);
    } catch (...) {
        failure = std::current_exception();
    }
    endPaging(isRequestingFuture);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void Timeline::endPaging(bool &requesting) {
    requesting = false;
    emit pagingEnded_->completed();
}

QCoro::Task<void> Timeline::waitForPaging(Direction direction) {
    const std::shared_ptr<Timeline> self = weak_from_this().lock();
    const bool &requesting = direction == Direction::b ? isRequestingHistory : isRequestingFuture;
    while (requesting) {
        co_await qCoro(pagingEnded_.get(), &detail::CompletionSignal::completed);
    }
}

QCoro::Task<void> Timeline::requestEvents(Direction direction, bool isLeftRoom) {
    const std::shared_ptr<Timeline> self = weak_from_this().lock();
    notifyUpdate();
    std::exception_ptr failure;
    try {
        QList<Event> events;
        if (!isFragmentedTimeline && !storeHistoryExhausted) {
            // Offset in the stored synced list: the unsent echoes on top are not in it.
            const int start = int(std::count_if(chunk.events.cbegin(), chunk.events.cend(),
                                                [](const Event &e) { return isSent(e.status); }));
            QList<Event> page =
                co_await room->host()->roomStore().getEventList(room, start, false, storePageSize);
            QSet<QString> held;
            for (const Event &event : std::as_const(chunk.events)) {
                held.insert(event.eventId);
            }
            for (Event &event : page) {
                if (!held.contains(event.eventId)) {
                    events.append(std::move(event));
                }
            }
        }
        if (!events.isEmpty()) {
            for (const Event &event : std::as_const(events)) {
                addRelation(event);
            }
            co_await loadMissingMembers(events);
            if (direction == Direction::b) {
                const int first = int(chunk.events.size());
                chunk.events.append(events);
                for (int i = first; i < chunk.events.size(); ++i) {
                    if (onInsert) {
                        onInsert(i);
                    }
                }
            } else {
                chunk.events = events + chunk.events;
                for (int i = 0; i < events.size(); ++i) {
                    if (onInsert) {
                        onInsert(i);
                    }
                }
            }
            co_await fetchPollReferences(events);
        } else {
            storeHistoryExhausted = true;
            Logger::instance().info(
                QStringLiteral("No more events found in the store. Request from server..."));
            if (!isFragmentedTimeline && !isLeftRoom) {
                if (!room->prevBatch() || room->prevBatch()->isEmpty()) {
                    Logger::instance().info(
                        QStringLiteral("No more events to request from server..."));
                } else {
                    QSet<QString> before;
                    for (const Event &event : std::as_const(chunk.events)) {
                        before.insert(event.eventId);
                    }
                    auto arriving = [this] { historyBatchArriving = true; };
                    co_await room->requestHistory(serverPageSize, direction, std::move(arriving));
                    // The stored answer reaches this timeline through the client's event
                    // streams, whose deliveries are queued: the request ends once they are in.
                    co_await room->host()->onHistoryEvent.delivered();
                    QList<Event> arrived;
                    for (const Event &event : std::as_const(chunk.events)) {
                        if (!before.contains(event.eventId)) {
                            arrived.append(event);
                        }
                    }
                    co_await fetchPollReferences(arrived);
                }
            } else {
                co_await requestFragmentEvents(direction);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    historyBatchArriving = false;
    (direction == Direction::b ? isRequestingHistory : isRequestingFuture) = false;
    notifyUpdate();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> Timeline::loadMissingMembers(QList<Event> events) {
    QSet<QString> senders;
    for (const Event &event : std::as_const(chunk.events)) {
        senders.insert(event.sender);
    }
    for (const Event &event : std::as_const(events)) {
        senders.insert(event.sender);
    }
    for (const QString &sender : std::as_const(senders)) {
        if (room->stateEvent(eventType::roomMember, sender)) {
            continue;
        }
        if (auto member = co_await room->host()->roomStore().getUser(sender, room)) {
            room->storeStateEvent(StrippedStateEvent(*member));
        }
    }
}

QCoro::Task<int> Timeline::requestFragmentEvents(Direction direction) {
    const std::shared_ptr<Timeline> self = weak_from_this().lock();
    RoomHost *host = room->host();
    std::optional<QString> from = direction == Direction::b ? chunk.prevBatch : chunk.nextBatch;
    if (from->isEmpty()) {
        from.reset();
    }
    const QString filter = lazyLoadingFilter();
    const GetRoomEventsResponse answer =
        co_await host->api().getRoomEvents(room->id(), direction, serverPageSize, filter, from);
    if (!answer.end) {
        Logger::instance().warning(QStringLiteral("We reached the end of the timeline"));
    }
    if ((!answer.state || answer.state->isEmpty()) && answer.end && answer.start != *answer.end) {
        if (direction == Direction::f) {
            Logger::instance().warning(
                QStringLiteral("[nav] we can still request timeline nextBatch: ") +
                toText(EventUpdateType::timeline) + QLatin1Char(' ') + *answer.end);
        } else {
            Logger::instance().warning(
                QStringLiteral("[nav] we can still request history prevBatch: ") +
                toText(EventUpdateType::history) + QLatin1Char(' ') + *answer.end);
        }
    }
    QList<Event> events;
    for (const MatrixEvent &event : answer.chunk) {
        events.append(Event::fromMatrixEvent(event, room));
    }
    if (!allowNewEvents &&
        (answer.end == answer.start || (!answer.end && direction == Direction::f))) {
        allowNewEvents = true;
        Logger::instance().debug(QStringLiteral("We now allow sync update into the timeline."));
        events.append(co_await host->roomStore().getEventList(room, 0, true));
    }
    if (shouldDecrypt(*room)) {
        for (Event &event : events) {
            if (event.type == eventType::roomEncrypted) {
                event = co_await host->decryptRoomEvent(event);
            }
        }
    }
    if (direction == Direction::f) {
        chunk.nextBatch = answer.end.value_or(QString());
        std::reverse(events.begin(), events.end());
        chunk.events = events + chunk.events;
        for (const Event &event : std::as_const(events)) {
            addRelation(event);
        }
        for (int i = 0; i < events.size(); ++i) {
            if (onInsert) {
                onInsert(i);
            }
        }
    } else {
        chunk.prevBatch = answer.end.value_or(QString());
        const int first = int(chunk.events.size());
        chunk.events.append(events);
        for (const Event &event : std::as_const(events)) {
            addRelation(event);
        }
        for (int i = first; i < chunk.events.size(); ++i) {
            if (onInsert) {
                onInsert(i);
            }
        }
    }
    co_await fetchPollReferences(events);
    notifyUpdate();
    co_return int(answer.chunk.size());
}

bool isPollStartEvent(const Event &event) {
    return event.type == eventType::pollStart;
}

QCoro::Task<void> Timeline::fetchPollReferences(QList<Event> events) {
    const std::shared_ptr<Timeline> self = weak_from_this().lock();
    std::vector<QCoro::Task<bool>> references;
    for (const Event &event : std::as_const(events)) {
        if (isPollStartEvent(event)) {
            references.push_back(fetchReferences(event.eventId));
        }
    }
    for (QCoro::Task<bool> &reference : references) {
        co_await std::move(reference);
    }
}

QCoro::Task<bool> Timeline::fetchReferences(QString eventId) {
    const QString key = eventId + QLatin1Char(':') + referenceRelation;
    std::shared_ptr<SharedOperation> operation = referenceFetches.value(key);
    if (!operation) {
        operation = SharedOperation::start(fetchReferencePages(eventId, weak_from_this().lock()));
        referenceFetches.insert(key, operation);
    }
    try {
        co_await operation->wait();
    } catch (...) {
        // Logged by the fetch; a later call tries again.
        if (referenceFetches.value(key) == operation) {
            referenceFetches.remove(key);
        }
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> Timeline::fetchReferencePages(QString eventId, std::shared_ptr<Timeline> self) {
    Q_UNUSED(self);
    RoomHost *host = room->host();
    try {
        std::optional<QString> from;
        while (true) {
            const GetRelatingEventsResponse page = co_await host->api().getRelatingEvents(
                room->id(), eventId, referenceRelation, from, referencesPageSize);
            for (const MatrixEvent &raw : page.chunk) {
                Event event = Event::fromMatrixEvent(raw, room);
                if (event.type == eventType::roomEncrypted && shouldDecrypt(*room)) {
                    event = co_await host->decryptRoomEvent(event);
                }
                addRelation(event);
            }
            if (!page.nextBatch) {
                notifyUpdate();
                break;
            }
            from = page.nextBatch;
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(
            QStringLiteral("Failed to fetch aggregated events for ") + eventId, e);
        throw;
    }
}

QList<Event> Event::relatedEvents(const Timeline &timeline, const QString &relationType) const {
    return timeline.relations.value(eventId).value(relationType);
}

bool Event::hasRelatedEvents(const Timeline &timeline, const QString &relationType) const {
    const auto entry = timeline.relations.constFind(eventId);
    return entry != timeline.relations.constEnd() && entry->contains(relationType);
}

Event Event::displayVersion(const Timeline &timeline) const {
    if (isRedacted() || !hasRelatedEvents(timeline, relType::replace)) {
        return *this;
    }
    QList<Event> candidates = relatedEvents(timeline, relType::replace);
    candidates.removeIf([&](const Event &edit) {
        return edit.sender != sender || edit.type != eventType::roomMessage;
    });
    if (candidates.isEmpty()) {
        return *this;
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Event &a, const Event &b) {
        return a.originServerTs.toMSecsSinceEpoch() < b.originServerTs.toMSecsSinceEpoch();
    });
    QJsonObject json = candidates.last().toJson();
    const QJsonValue newContent =
        json.value(QStringLiteral("content")).toObject().value(contentKey::newContent);
    if (newContent.isObject()) {
        json.insert(QStringLiteral("content"), newContent);
    }
    return Event::fromJson(json, room);
}

} // namespace zv
