#include "calls/call_membership_manager.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"

#include <QPointer>

namespace zv {

namespace {

const QString notFound = QStringLiteral("M_NOT_FOUND");

bool isNotFound(const MatrixException &e) {
    return e.errcode() == notFound;
}

QString stepTimeoutText() {
    return QStringLiteral("The call membership step took too long");
}

} // namespace

QString delayedEventActionName(DelayedEventAction action) {
    switch (action) {
    case DelayedEventAction::cancel:
        return QStringLiteral("cancel");
    case DelayedEventAction::restart:
        return QStringLiteral("restart");
    case DelayedEventAction::send:
        return QStringLiteral("send");
    }
    return {};
}

std::shared_ptr<CallMembershipManager>
CallMembershipManager::create(CallMembershipOperations operations, std::shared_ptr<Clock> clock) {
    return std::shared_ptr<CallMembershipManager>(
        new CallMembershipManager(std::move(operations), std::move(clock)));
}

CallMembershipManager::CallMembershipManager(CallMembershipOperations operations,
                                             std::shared_ptr<Clock> clock)
    : operations_(std::move(operations))
    , clock_(std::move(clock)) {}

QCoro::Task<void> CallMembershipManager::start() {
    const auto self = shared_from_this();
    co_await keepAliveOnce();
    if (!stopped_) {
        armTimer();
    }
}

QCoro::Task<void>
CallMembershipManager::startReplacing(std::shared_ptr<CallMembershipManager> earlier) {
    const auto self = shared_from_this();
    if (earlier && earlier.get() != this) {
        const std::shared_ptr<SharedOperation> taking =
            SharedOperation::start(takeOver(std::move(earlier)));
        if (!taking->done()) {
            takingOver_ = taking;
        }
        co_await taking->wait();
    }
    co_await start();
}

QCoro::Task<void> CallMembershipManager::takeOver(std::shared_ptr<CallMembershipManager> earlier) {
    const auto self = shared_from_this();
    earlier->successor_ = self;
    const std::optional<QString> id = co_await earlier->handOver();
    takingOver_.reset();
    if (!id) {
        co_return;
    }
    if (!delayId_) {
        // The first keep-alive restarts it and writes the membership over the earlier one.
        delayId_ = id;
    } else if (*delayId_ != *id) {
        co_await cancelDelayedLeave(*id);
    }
}

QCoro::Task<std::optional<QString>> CallMembershipManager::handOver() {
    const auto self = shared_from_this();
    if (replaced_) {
        co_return std::nullopt;
    }
    if (const std::shared_ptr<SharedOperation> leaving = leaveTask_) {
        // Left already: nothing of it stands to be taken over. The successor writes after it.
        try {
            co_await withTimeout(leaving->wait(), *clock_, stepTimeout, stepTimeoutText());
        } catch (const std::exception &) {
        }
        co_return std::nullopt;
    }
    stopped_ = true;
    replaced_ = true;
    keepAliveTimer_.reset();
    // A keep-alive on its way lands before the successor's first one, and a schedule on its
    // way gives the delayed leave to take over.
    QList<std::shared_ptr<SharedOperation>> running{takingOver_, runningKeepAlive_,
                                                    pendingSchedule_};
    co_await settleSteps(std::move(running));
    handedOver_ = true;
    co_return std::exchange(delayId_, std::nullopt);
}

QCoro::Task<void> CallMembershipManager::cancelDelayedLeave(QString delayId) {
    const auto self = shared_from_this();
    try {
        co_await withTimeout(operations_.update(std::move(delayId), DelayedEventAction::cancel),
                             *clock_, stepTimeout, stepTimeoutText());
    } catch (const MatrixException &e) {
        if (!isNotFound(e)) {
            Logger::instance().warning(QStringLiteral("Unable to cancel the earlier call leave"),
                                       e);
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to cancel the earlier call leave"), e);
    }
}

void CallMembershipManager::armTimer() {
    const std::weak_ptr<CallMembershipManager> weak = weak_from_this();
    keepAliveTimer_ = clock_->callAfter(keepAlivePeriod, [weak] {
        const auto self = weak.lock();
        if (!self || self->stopped_) {
            return;
        }
        self->armTimer();
        // A failed keep-alive is tried again at the next tick.
        runDetached([](std::shared_ptr<CallMembershipManager> manager) -> QCoro::Task<void> {
            try {
                co_await manager->keepAliveOnce();
            } catch (const std::exception &e) {
                Logger::instance().warning(QStringLiteral("Unable to keep the call membership"), e);
            }
        }(self));
    });
}

QCoro::Task<void> CallMembershipManager::keepAliveOnce() {
    const auto self = shared_from_this();
    if (stopped_) {
        co_return;
    }
    std::shared_ptr<SharedOperation> running = runningKeepAlive_;
    if (!running) {
        running = SharedOperation::start(keepAliveStep());
        if (!running->done()) {
            runningKeepAlive_ = running;
        }
    }
    co_await running->wait();
}

QCoro::Task<void> CallMembershipManager::keepAliveStep() {
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        co_await refreshDelayedLeave();
        if (!stopped_) {
            const std::chrono::milliseconds expiry = delayId_ ? delayedExpiry : plainExpiry;
            const bool fresh =
                delayId_ && lastPublication_ && lastPublication_->expiry == expiry &&
                clock_->now() < lastPublication_->at.addMSecs(republishAfter.count());
            if (!fresh) {
                const auto publication = SharedOperation::start(publishChecked(expiry));
                co_await withTimeout(publication->wait(), *clock_, stepTimeout, stepTimeoutText());
                lastPublication_ = Publication{clock_->now(), expiry};
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    runningKeepAlive_.reset();
    ++finishedKeepAlives_;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> CallMembershipManager::publishChecked(std::chrono::milliseconds expiry) {
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        co_await operations_.publish(expiry);
    } catch (...) {
        failure = std::current_exception();
    }
    if (handedOver_) {
        // The successor stopped waiting for this write, which may have landed after its
        // membership, failed or not.
        if (const std::shared_ptr<CallMembershipManager> next = successor_.lock()) {
            co_await next->writeOverEarlierWrite();
        }
    } else if (stopped_ && !replaced_ && !failure) {
        // Written after the stop: take it back.
        try {
            co_await leaveNow();
        } catch (const std::exception &) {
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> CallMembershipManager::writeOverEarlierWrite() {
    const auto self = shared_from_this();
    // A write of this one's own on its way may have gone before the earlier one landed.
    QList<std::shared_ptr<SharedOperation>> running{takingOver_, runningKeepAlive_, leaveTask_};
    co_await settleSteps(std::move(running));
    if (replaced_) {
        if (const std::shared_ptr<CallMembershipManager> next = successor_.lock()) {
            co_await next->writeOverEarlierWrite();
        }
        co_return;
    }
    try {
        if (stopped_) {
            co_await leaveNow();
        } else {
            lastPublication_.reset();
            co_await keepAliveOnce();
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to keep the call membership"), e);
    }
}

QCoro::Task<void> CallMembershipManager::refreshDelayedLeave() {
    const auto self = shared_from_this();
    try {
        if (!delayId_) {
            co_await scheduleDelayedLeave();
            co_return;
        }
        bool gone = false;
        try {
            const QString id = *delayId_;
            co_await withTimeout(operations_.update(id, DelayedEventAction::restart), *clock_,
                                 stepTimeout, stepTimeoutText());
        } catch (const MatrixException &e) {
            if (!isNotFound(e)) {
                throw;
            }
            gone = true;
        }
        if (gone) {
            // The server has sent or dropped it: the next publication carries the new expiry.
            delayId_.reset();
            lastPublication_.reset();
            if (!stopped_) {
                co_await scheduleDelayedLeave();
            }
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to keep the delayed call leave"), e);
    }
}

QCoro::Task<void> CallMembershipManager::scheduleDelayedLeave() {
    const auto self = shared_from_this();
    std::shared_ptr<SharedOperation> pending = pendingSchedule_;
    if (!pending) {
        pending = SharedOperation::start(runSchedule());
        if (!pending->done()) {
            pendingSchedule_ = pending;
        }
    }
    co_await withTimeout(pending->wait(), *clock_, stepTimeout, stepTimeoutText());
    if (scheduledId_ && !handedOver_) {
        delayId_ = scheduledId_;
    }
    lastPublication_.reset();
}

QCoro::Task<void> CallMembershipManager::runSchedule() {
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        const QString id = co_await operations_.schedule();
        if (handedOver_) {
            // Came after the hand-over: the successor holds the delayed leave.
            co_await cancelDelayedLeave(id);
        } else {
            scheduledId_ = id;
            if (!delayId_) {
                delayId_ = id;
            }
        }
        if (stopped_ && !replaced_) {
            try {
                co_await leaveNow();
            } catch (const std::exception &) {
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    pendingSchedule_.reset();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> CallMembershipManager::leave() {
    const auto self = shared_from_this();
    stopped_ = true;
    keepAliveTimer_.reset();
    if (replaced_) {
        co_return;
    }
    if (!leaveTask_) {
        leaveTask_ = SharedOperation::start(runLeave());
    }
    const std::shared_ptr<SharedOperation> task = leaveTask_;
    co_await task->wait();
}

QCoro::Task<void>
CallMembershipManager::settleSteps(QList<std::shared_ptr<SharedOperation>> steps) {
    for (const std::shared_ptr<SharedOperation> &step : std::as_const(steps)) {
        if (!step) {
            continue;
        }
        try {
            co_await withTimeout(step->wait(), *clock_, stepTimeout, stepTimeoutText());
        } catch (const std::exception &) {
        }
    }
}

QCoro::Task<void> CallMembershipManager::runLeave() {
    const auto self = shared_from_this();
    // A take-over on its way brings the delayed leave to send.
    QList<std::shared_ptr<SharedOperation>> running{takingOver_, runningKeepAlive_};
    co_await settleSteps(std::move(running));
    co_await leaveNow();
}

QCoro::Task<void> CallMembershipManager::leaveNow() {
    const auto self = shared_from_this();
    if (delayId_) {
        bool sent = false;
        try {
            const QString id = *delayId_;
            co_await withTimeout(operations_.update(id, DelayedEventAction::send), *clock_,
                                 stepTimeout, stepTimeoutText());
            sent = true;
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to send delayed call leave"), e);
        }
        if (sent) {
            delayId_.reset();
            co_return;
        }
    }
    co_await withTimeout(operations_.publishLeave(), *clock_, stepTimeout, stepTimeoutText());
}

CallMembershipOperations callMembershipOperations(Client &client, const QString &roomId,
                                                  QList<LiveKitFocus> preferredFoci,
                                                  QString callSessionId, CallIntent intent) {
    const QPointer<Client> guard(&client);
    const auto gone = [] { return Exception(QStringLiteral("The account is gone")); };
    CallMembershipOperations operations;
    operations.publish = [guard, gone, roomId, preferredFoci, callSessionId,
                          intent](std::chrono::milliseconds expiry) -> QCoro::Task<void> {
        if (!guard) {
            throw gone();
        }
        return publishOwnCallMembership(*guard, roomId, preferredFoci, callSessionId, intent,
                                        expiry);
    };
    operations.publishLeave = [guard, gone, roomId]() -> QCoro::Task<void> {
        if (!guard) {
            throw gone();
        }
        return publishCallLeave(*guard, roomId);
    };
    operations.schedule = [guard, gone, roomId]() -> QCoro::Task<QString> {
        if (!guard) {
            throw gone();
        }
        return scheduleDelayedCallLeave(*guard, roomId);
    };
    operations.update = [guard, gone](QString delayId,
                                      DelayedEventAction action) -> QCoro::Task<void> {
        if (!guard) {
            throw gone();
        }
        return guard->updateDelayedEvent(std::move(delayId), delayedEventActionName(action));
    };
    return operations;
}

QCoro::Task<void> publishOwnCallMembership(Client &client, QString roomId,
                                           QList<LiveKitFocus> preferredFoci, QString callSessionId,
                                           CallIntent intent, std::chrono::milliseconds expiry) {
    const QString userId = client.userID().value_or(QString());
    const QString deviceId = client.deviceID().value_or(QString());
    CallMembership membership;
    membership.callSessionId = callSessionId;
    membership.application = QStringLiteral("m.call");
    membership.deviceId = deviceId;
    membership.createdAt = client.clock().now();
    membership.expires = expiry;
    membership.fociPreferred = std::move(preferredFoci);
    membership.focusActive =
        CallFocus{QStringLiteral("livekit"), QStringLiteral("oldest_membership")};
    membership.intent = intent;
    membership.membershipId = callParticipantIdentity(userId, deviceId);
    const QJsonObject content = membership.toJson();
    const QString stateKey = callMembershipStateKey(userId, deviceId);
    co_await client.setRoomStateWithKey(std::move(roomId), eventType::callMember, stateKey,
                                        content);
}

QCoro::Task<void> publishCallLeave(Client &client, QString roomId) {
    const QString stateKey = callMembershipStateKey(client);
    const QJsonObject empty;
    co_await client.setRoomStateWithKey(std::move(roomId), eventType::callMember, stateKey, empty);
}

QCoro::Task<QString> scheduleDelayedCallLeave(Client &client, QString roomId) {
    const QPointer<Client> guard(&client);
    co_await cancelStaleDelayedCallLeaves(client, roomId);
    if (!guard) {
        throw Exception(QStringLiteral("The account is gone"));
    }
    const QString stateKey = callMembershipStateKey(client);
    const QJsonObject empty;
    co_return co_await client.setRoomStateWithDelay(
        std::move(roomId), eventType::callMember, stateKey,
        CallMembershipManager::delayedLeaveDelay.count(), empty);
}

QCoro::Task<void> cancelStaleDelayedCallLeaves(Client &client, std::optional<QString> roomId) {
    const QPointer<Client> guard(&client);
    const std::shared_ptr<Clock> clock = client.sharedClock();
    const QString ownKey = callMembershipStateKey(client);
    std::optional<QString> from;
    while (true) {
        const ScheduledDelayedEventsResponse page =
            co_await withTimeout(client.getDelayedEvents(from), *clock,
                                 CallMembershipManager::stepTimeout, stepTimeoutText());
        if (!guard) {
            co_return;
        }
        for (const ScheduledDelayedEvent &delayed : page.delayedEvents) {
            if (delayed.type != eventType::callMember || !delayed.content.isEmpty() ||
                delayed.stateKey != ownKey || (roomId && delayed.roomId != *roomId)) {
                continue;
            }
            try {
                co_await withTimeout(
                    guard->updateDelayedEvent(delayed.delayId,
                                              delayedEventActionName(DelayedEventAction::cancel)),
                    *clock, CallMembershipManager::stepTimeout, stepTimeoutText());
            } catch (const MatrixException &e) {
                if (!isNotFound(e)) {
                    throw;
                }
            }
            if (!guard) {
                co_return;
            }
        }
        if (!page.nextBatch || page.nextBatch->isEmpty()) {
            break;
        }
        from = page.nextBatch;
    }
}

QCoro::Task<void> clearStaleCallMemberships(Client &client) {
    const QPointer<Client> guard(&client);
    const std::shared_ptr<Clock> clock = client.sharedClock();
    if (const std::shared_ptr<SharedOperation> loads = client.startupLoads()) {
        try {
            co_await loads->wait();
        } catch (const std::exception &) {
        }
    }
    if (!guard || !guard->isLogged()) {
        co_return;
    }
    try {
        co_await cancelStaleDelayedCallLeaves(*guard);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to cancel stale delayed call leave"), e);
    }
    if (!guard) {
        co_return;
    }
    const QString userId = guard->userID().value_or(QString());
    const QString deviceId = guard->deviceID().value_or(QString());
    const QString ownIdentity = callParticipantIdentity(userId, deviceId);
    // Where memberships are preloaded state, a room read from the store already holds all of
    // its own: only rooms with memberships are looked at, and none loads the rest of its state.
    const bool preloaded = guard->importantStateEvents().contains(eventType::callMember);
    const QList<std::shared_ptr<Room>> rooms = guard->rooms;
    for (const std::shared_ptr<Room> &room : rooms) {
        try {
            if (!preloaded) {
                co_await room->loadRemainingStates();
                if (!guard) {
                    co_return;
                }
            }
            if (!room->states().contains(eventType::callMember)) {
                continue;
            }
            QStringList stale;
            const auto entries = room->states().value(eventType::callMember);
            for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                const QJsonObject &content = it->content();
                if (content.isEmpty() || it->sender() != userId) {
                    continue;
                }
                if (content.value(QStringLiteral("device_id")).toString() == deviceId ||
                    content.value(QStringLiteral("membershipID")).toString() == ownIdentity) {
                    stale.append(it.key());
                }
            }
            for (const QString &stateKey : std::as_const(stale)) {
                const QJsonObject empty;
                co_await withTimeout(
                    guard->setRoomStateWithKey(room->id(), eventType::callMember, stateKey, empty),
                    *clock, CallMembershipManager::stepTimeout, stepTimeoutText());
                if (!guard) {
                    co_return;
                }
            }
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to clear stale call membership"), e);
        }
    }
}

} // namespace zv
