#include "app/call_history_recovery_watcher.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "api/sync_update.h"
#include "calls/call_history_store.h"
#include "client/client.h"
#include "room/room.h"
#include "room/timeline.h"

namespace zv {

bool isCallHistoryEventType(const QString &type) {
    return type == eventType::rtcNotification ||
           type == QLatin1String("com.zavivari.call.decline") ||
           type == QLatin1String("com.zavivari.call.summary") ||
           type == QLatin1String("m.room.encrypted");
}

CallHistoryRecoveryWatcher::CallHistoryRecoveryWatcher(Environment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment)) {}

CallHistoryRecoveryWatcher::~CallHistoryRecoveryWatcher() = default;

QString CallHistoryRecoveryWatcher::keyOf(const Room &room) {
    const Client *client = Client::of(room);
    return (client ? client->clientName() : QString()) + u'/' + room.id();
}

void CallHistoryRecoveryWatcher::watch(const std::shared_ptr<Client> &client) {
    // An entry whose account is gone belongs to an earlier client at the same address.
    if (!client) {
        return;
    }
    if (const auto found = watched_.find(client.get());
        found != watched_.end() && found->second.client.lock() == client) {
        return;
    }
    const std::weak_ptr<Client> weak = client;
    Watched &watched = watched_[client.get()];
    watched = Watched();
    watched.client = weak;
    watched.sync = client->onSync.listen(
        this, [this, weak](const SyncUpdate &update) { onSync(weak, update); });
    // Rooms from an earlier sync are there already: read them now, not at the next sync.
    // Without a since token the account holds no events yet; each room holds what its
    // initial sync brings, so that answer is read as any later one: only the rooms with an
    // event that may be about a call, not every room's timeline.
    if (client->prevBatch() && !client->prevBatch()->isEmpty()) {
        runDetached(recoverAll(QPointer<CallHistoryRecoveryWatcher>(this), client->rooms));
    }
}

void CallHistoryRecoveryWatcher::forget(const Client &client) {
    watched_.erase(&client);
}

bool CallHistoryRecoveryWatcher::isRecovering(const Room &room) const {
    return running_.contains(keyOf(room));
}

void CallHistoryRecoveryWatcher::onSync(const std::weak_ptr<Client> &weak,
                                        const SyncUpdate &update) {
    const std::shared_ptr<Client> client = weak.lock();
    const auto found = client ? watched_.find(client.get()) : watched_.end();
    if (found == watched_.end()) {
        return;
    }
    QList<std::shared_ptr<Room>> rooms;
    if (update.rooms && update.rooms->join) {
        for (auto it = update.rooms->join->cbegin(); it != update.rooms->join->cend(); ++it) {
            if (!it->timeline || !it->timeline->events) {
                continue;
            }
            const auto &events = *it->timeline->events;
            if (std::any_of(events.cbegin(), events.cend(), [](const MatrixEvent &event) {
                    return isCallHistoryEventType(event.type);
                })) {
                if (std::shared_ptr<Room> room = client->getRoomById(it.key())) {
                    rooms.append(std::move(room));
                }
            }
        }
    }
    for (std::shared_ptr<Room> &room : rooms) {
        runDetached(recoverRoom(std::move(room)));
    }
}

QCoro::Task<void> CallHistoryRecoveryWatcher::recoverAll(QPointer<CallHistoryRecoveryWatcher> self,
                                                         QList<std::shared_ptr<Room>> rooms) {
    // One room after the other: an account with many rooms does not open all their
    // timelines at once.
    for (std::shared_ptr<Room> &room : rooms) {
        if (!self) {
            co_return;
        }
        if (room->membership() == Membership::join) {
            co_await self->recoverRoom(std::move(room));
        }
    }
}

QCoro::Task<void> CallHistoryRecoveryWatcher::recoverRoom(std::shared_ptr<Room> room) {
    if (!room) {
        co_return;
    }
    QString key = keyOf(*room);
    if (running_.contains(key)) {
        co_return;
    }
    running_.insert(key);
    co_await run(QPointer<CallHistoryRecoveryWatcher>(this), std::move(room), std::move(key));
}

QCoro::Task<void> CallHistoryRecoveryWatcher::run(QPointer<CallHistoryRecoveryWatcher> self,
                                                  std::shared_ptr<Room> room, QString key) {
    const QString roomId = room->id();
    std::shared_ptr<Timeline> timeline;
    try {
        timeline = co_await room->openTimeline(eventLimit);
        Client *client = Client::of(*room);
        if (self && client && client->userID()) {
            const QList<Event> events = timeline->chunk.events;
            for (const Event &event : events) {
                if (self->environment_.onCallEvent) {
                    self->environment_.onCallEvent(*client, event);
                }
            }
            CallHistoryStore *history = self->environment_.historyOf
                                            ? self->environment_.historyOf(*client->userID())
                                            : nullptr;
            const QDateTime now = self->environment_.clock ? self->environment_.clock->now()
                                                           : QDateTime::currentDateTimeUtc();
            if (history) {
                co_await history->recoverFromEvents(events, now);
            }
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to recover call history"), e);
    }
    if (timeline) {
        timeline->cancelSubscriptions();
    }
    if (self) {
        self->running_.remove(key);
        emit self->recovered(roomId);
    }
}

} // namespace zv
