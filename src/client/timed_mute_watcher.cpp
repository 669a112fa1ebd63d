/*
 * Ends timed mutes when their time comes. startWatching subscribes to sync and asks for a first
 * refresh; refresh hands liftExpired to runs_, which resets the rooms whose end has passed and
 * then arms one timer for the nearest end still ahead. That timer and sync updates lead back to
 * refresh. failures_ holds when a room's lift last failed, and decides both the retry pause and
 * whether an ordinary sync starts a pass. Once disposed_ is set it stays set, and refresh does
 * nothing.
 */
#include "client/timed_mute_watcher.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/push_rule_kind.h"
#include "api/repeating_run.h"
#include "api/sync_update.h"
#include "client/client.h"
#include "room/push_rule_state.h"
#include "room/room.h"
#include "room/timed_mute.h"

#include <QJsonArray>

namespace zv {

namespace {

QList<std::shared_ptr<Room>> joinedRooms(const Client &client) {
    QList<std::shared_ptr<Room>> joined;
    for (const std::shared_ptr<Room> &room : client.rooms) {
        if (room && room->membership() == Membership::join) {
            joined.append(room);
        }
    }
    return joined;
}

std::optional<QDateTime> muteEnd(const Room &room) {
    const std::optional<qint64> until = muteUntil(room);
    if (!until) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*until, Qt::UTC);
}

} // namespace

TimedMuteWatcher::TimedMuteWatcher(Client &client, std::shared_ptr<Clock> clock)
    : QObject(&client)
    , client_(client)
    , clock_(std::move(clock)) {}

// A disposed watcher stays a child of the client, so it has to be skipped here; after dispose the
// next call makes a fresh one.
TimedMuteWatcher &TimedMuteWatcher::of(Client &client) {
    for (TimedMuteWatcher *watcher :
         client.findChildren<TimedMuteWatcher *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!watcher->disposed_) {
            return *watcher;
        }
    }
    // A child of the client: it never keeps the client alive and goes with it.
    return *new TimedMuteWatcher(client, client.sharedClock());
}

TimedMuteWatcher &TimedMuteWatcher::create(Client &client, std::shared_ptr<Clock> clock) {
    for (TimedMuteWatcher *watcher :
         client.findChildren<TimedMuteWatcher *>(QString(), Qt::FindDirectChildrenOnly)) {
        watcher->dispose();
    }
    return *new TimedMuteWatcher(client, std::move(clock));
}

void TimedMuteWatcher::startWatching() {
    syncSubscription_ =
        client_.onSync.listen(this, [this](const SyncUpdate &update) { onSync(update); });
    runDetached(refresh());
}

void TimedMuteWatcher::dispose() {
    disposed_ = true;
    timer_.reset();
    nextWake_.reset();
    syncSubscription_ = Subscription();
}

void TimedMuteWatcher::onSync(const SyncUpdate &update) {
    // A failed room's end is already past and the timer waits only for ends ahead, so while
    // failures_ has entries each sync asks for the retry. Before the first run, which refresh puts
    // off until the client has a prevBatch, each sync asks too.
    bool changed = !hasRun_ || !failures_.isEmpty();
    if (!changed && update.rooms && update.rooms->join) {
        for (const JoinedRoomUpdate &room : *update.rooms->join) {
            for (const BasicEvent &event : room.accountData.value_or(QList<BasicEvent>())) {
                changed = changed || event.type == muteUntilType;
            }
        }
    }
    if (changed) {
        runDetached(refresh());
    }
}

QCoro::Task<void> TimedMuteWatcher::refresh() {
    if (disposed_ || !client_.prevBatch()) {
        co_return;
    }
    hasRun_ = true;
    const QPointer<TimedMuteWatcher> self(this);
    std::function<QCoro::Task<void>()> pass = [self] { return liftExpired(self); };
    std::function<bool()> keepGoing = [self] { return self && !self->disposed_; };
    RepeatingRun &runs = runs_;
    co_await runs.request(std::move(pass), std::move(keepGoing));
}

// Static, with self in place of this: a co_await may come back after the watcher was destroyed or
// disposed, so self is checked again afterwards. At entry it must be non-null, as the first lines
// use it unchecked.
QCoro::Task<void> TimedMuteWatcher::liftExpired(QPointer<TimedMuteWatcher> self) {
    self->timer_.reset();
    self->nextWake_.reset();
    const QList<std::shared_ptr<Room>> rooms = joinedRooms(self->client_);
    QSet<QString> muted;
    for (const std::shared_ptr<Room> &room : rooms) {
        if (muteEnd(*room)) {
            muted.insert(room->id());
        }
    }
    // Rooms no longer muted lose their failure entry; a leftover one would make onSync refresh at
    // every sync.
    self->failures_.removeIf([&](const auto &entry) { return !muted.contains(entry.key()); });

    for (const std::shared_ptr<Room> &room : rooms) {
        if (!self || self->disposed_) {
            co_return;
        }
        const std::optional<QDateTime> end = muteEnd(*room);
        const QDateTime now = self->clock_->now();
        if (!end || now < *end) {
            continue;
        }
        const QString roomId = room->id();
        const auto failed = self->failures_.constFind(roomId);
        // A lift that failed 20 s ago gives 20000 < 60000 and is passed over; from 60000 ms on it
        // is tried again.
        if (failed != self->failures_.constEnd() &&
            failed->msecsTo(now) < std::chrono::milliseconds(retryPause).count()) {
            continue;
        }
        try {
            // The level is reset before the end is cleared: if the reset throws, the stored end
            // remains and a later pass can try again. The other order could leave the room muted
            // with no end to lift it by.
            co_await resetRoomPushRuleStateToNotify(*room);
            if (!self || self->disposed_) {
                co_return;
            }
            // An end set again meanwhile (a new mute) is kept, and so is its level: the new
            // mute lowered it before this pass put it back.
            const std::optional<QDateTime> endNow = muteEnd(*room);
            // Example: the end was 10:00 and a new mute until 12:00 arrives during the reset. The
            // ends differ and 12:00 is ahead, so the muted level is written again. If the end was
            // removed meanwhile, neither branch runs.
            if (endNow == end) {
                co_await clearMuteUntil(*room);
            } else if (endNow && *endNow > self->clock_->now()) {
                // Written directly: the room still holds the level of before the reset until
                // sync brings the server's rules back.
                const QJsonArray noActions;
                co_await self->client_.setPushRule(PushRuleKind::room, roomId, noActions);
            }
            if (self) {
                self->failures_.remove(roomId);
            }
        } catch (const std::exception &e) {
            if (self) {
                self->failures_.insert(roomId, self->clock_->now());
            }
            Logger::instance().debug(QStringLiteral("Unable to lift timed mute"), e);
        }
    }
    if (!self || self->disposed_) {
        co_return;
    }
    const QDateTime now = self->clock_->now();
    std::optional<QDateTime> next;
    // Rooms and ends are read anew, since both may have changed during the awaits. With now at
    // 10:00 and ends at 10:05 and 10:20, the timer is set for 10:05, 300000 ms away; 10:20 is left
    // to a later pass.
    for (const std::shared_ptr<Room> &room : joinedRooms(self->client_)) {
        const std::optional<QDateTime> end = muteEnd(*room);
        if (end && *end > now && (!next || *end < *next)) {
            next = end;
        }
    }
    if (next) {
        self->nextWake_ = next;
        self->startTimer(std::chrono::milliseconds(now.msecsTo(*next)));
    }
}

void TimedMuteWatcher::startTimer(std::chrono::milliseconds wait) {
    timer_ = clock_->callAfter(wait, [this] {
        // Kept until the next timer fires: a timer is not dropped inside its own callback.
        firedTimer_ = std::move(timer_);
        nextWake_.reset();
        runDetached(refresh());
    });
}

QCoro::Task<void> TimedMuteWatcher::muteFor(std::shared_ptr<Room> room,
                                            std::optional<std::chrono::milliseconds> duration) {
    // Copied before the first co_await so that the end can be worked out later without touching
    // the watcher.
    const std::shared_ptr<Clock> clock = clock_;
    co_await room->setPushRuleState(PushRuleState::mentionsOnly);
    // An end left from an earlier timed mute would lift this unlimited one, so it is cleared.
    if (!duration) {
        co_await clearMuteUntil(*room);
        co_return;
    }
    // Epoch milliseconds are UTC: the end is the same instant in every time zone.
    co_await setMuteUntil(*room, clock->nowMs() + qint64(duration->count()));
}

QCoro::Task<void> TimedMuteWatcher::unmute(std::shared_ptr<Room> room) {
    co_await unmuteRoom(*room);
}

} // namespace zv
