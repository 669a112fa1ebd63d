#include "calls/call_membership_tracker.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"
#include "room/room_store.h"

#include <QPointer>

namespace zv {

namespace {

QString keyOf(const QString &roomId, const QString &stateKey) {
    return roomId + u'|' + stateKey;
}

constexpr std::chrono::milliseconds askTimeout{8000};
constexpr std::chrono::milliseconds syncEndTimeout{10000};

} // namespace

CallMembershipTracker &CallMembershipTracker::forClient(Client &client) {
    if (auto *tracker =
            client.findChild<CallMembershipTracker *>(QString(), Qt::FindDirectChildrenOnly)) {
        return *tracker;
    }
    // A child of the client: it lives as long as the client and never keeps it alive.
    return *new CallMembershipTracker(client);
}

CallMembershipTracker::CallMembershipTracker(Client &client)
    : QObject(&client)
    , client_(client) {
    stateSubscription_ = client_.onRoomStateEvent.listen(
        this, [this](const RoomStateUpdate &update) { onStateEvent(update.roomId, update.event); });
}

const Event *CallMembershipTracker::kept(const QString &roomId, const QString &stateKey) const {
    const auto found = newest_.constFind(keyOf(roomId, stateKey));
    return found == newest_.constEnd() ? nullptr : &*found;
}

void CallMembershipTracker::onStateEvent(const QString &roomId, const RoomEvent &entry) {
    const Event *event = entry.full();
    if (!event || event->type != eventType::callMember || !event->stateKey) {
        return;
    }
    const QString key = keyOf(roomId, *event->stateKey);
    const auto found = newest_.constFind(key);
    if (found != newest_.constEnd() && found->eventId != event->eventId &&
        event->originServerTs < found->originServerTs) {
        const std::shared_ptr<Room> room = client_.getRoomById(roomId);
        const RoomEvent *present =
            room ? room->stateEvent(eventType::callMember, *event->stateKey) : nullptr;
        if (!present || !present->full() || present->full()->eventId != event->eventId) {
            return;
        }
        Logger::instance().info(
            QStringLiteral("A call membership went back in time; the later one is kept"));
        const Event later = *found;
        const Event older = *event;
        room->storeStateEvent(RoomEvent(later));
        runDetached(askPresentMembership(room, later, older));
        return;
    }
    newest_.insert(key, *event);
}

QCoro::Task<void> CallMembershipTracker::waitForSyncEnd() {
    struct Wait {
        detail::CompletionSignal signal;
        bool done = false;
    };
    const auto wait = std::make_shared<Wait>();
    const std::weak_ptr<Wait> weak = wait;
    const auto end = [weak] {
        if (const auto w = weak.lock(); w && !w->done) {
            w->done = true;
            emit w->signal.completed();
        }
    };
    const std::shared_ptr<Clock> clock = client_.sharedClock();
    const Subscription syncs =
        client_.onSyncStatus.listen(&wait->signal, [end](const SyncStatusUpdate &update) {
            if (update.status == SyncStatus::cleaningUp || update.status == SyncStatus::finished ||
                update.status == SyncStatus::error) {
                end();
            }
        });
    // Running out of time ends the wait too, as does the tracker going with its client.
    const std::shared_ptr<void> timer = clock->callAfter(syncEndTimeout, end);
    connect(this, &QObject::destroyed, &wait->signal, end);
    co_await qCoro(&wait->signal, &detail::CompletionSignal::completed);
}

QCoro::Task<void> CallMembershipTracker::askPresentMembership(std::shared_ptr<Room> room,
                                                              Event later, Event older) {
    const QPointer<CallMembershipTracker> guard(this);
    const QString stateKey = later.stateKey.value_or(QString());
    // The sync that brought the older event writes it to the store as it ends.
    const std::shared_ptr<SharedOperation> syncEnd = SharedOperation::start(waitForSyncEnd());
    bool olderIsPresent = false;
    try {
        const QJsonObject answer = co_await withTimeout(
            client_.getRoomStateWithKey(room->id(), eventType::callMember, stateKey, true),
            client_.clock(), askTimeout,
            QStringLiteral("The call membership question took too long"));
        olderIsPresent = answer.value(QStringLiteral("event_id")).toString() == older.eventId;
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Unable to ask for the present call membership"),
                                 e);
    }
    if (!guard) {
        co_return;
    }
    // A newer event that arrived meanwhile wins: the answer is dropped.
    const auto keepsLater = [&] {
        const Event *keptNow = kept(room->id(), stateKey);
        return keptNow && keptNow->eventId == later.eventId;
    };
    if (!keepsLater()) {
        co_return;
    }
    if (olderIsPresent) {
        newest_.insert(keyOf(room->id(), stateKey), older);
        const RoomEvent *present = room->stateEvent(eventType::callMember, stateKey);
        if (present && present->full() && present->full()->eventId == later.eventId) {
            room->storeStateEvent(RoomEvent(older));
        }
        co_return;
    }
    co_await syncEnd->wait();
    if (!guard || !keepsLater() || !room->host()) {
        co_return;
    }
    // The store keeps the later event too, or the next start would show the older one.
    RoomHost &host = *room->host();
    const QString roomId = room->id();
    const RoomEvent event(later);
    try {
        co_await host.roomStore().transaction(
            [&host, &roomId, &event](StoreTransaction &transaction) -> QCoro::Task<void> {
                co_await host.roomStore().storeEventUpdate(roomId, event, EventUpdateType::state,
                                                           host, &transaction);
            });
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to store the present call membership"),
                                   e);
    }
}

} // namespace zv
