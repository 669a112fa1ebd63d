#pragma once

#include "api/clock.h"
#include "calls/call_membership.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Room;
class SharedOperation;

enum class DelayedEventAction { cancel, restart, send };
QString delayedEventActionName(DelayedEventAction action);

// What the manager writes with; the controller builds them for the call's room and the own
// state key.
struct CallMembershipOperations {
    // Writes the own membership with that expiry.
    std::function<QCoro::Task<void>(std::chrono::milliseconds expiry)> publish;
    // Writes the empty membership now.
    std::function<QCoro::Task<void>()> publishLeave;
    // Schedules the delayed leave; gives its delay id.
    std::function<QCoro::Task<QString>()> schedule;
    std::function<QCoro::Task<void>(QString delayId, DelayedEventAction action)> update;
};

// Keeps this device's call membership current while it is in a call, and has the homeserver
// hold a leave that it sends by itself when the client stops refreshing it. Made as a shared
// object: its running steps hold it until they end, and a stopped manager never publishes
// again.
class CallMembershipManager : public std::enable_shared_from_this<CallMembershipManager> {
public:
    static constexpr std::chrono::milliseconds delayedLeaveDelay{120000};
    static constexpr std::chrono::milliseconds keepAlivePeriod{30000};
    static constexpr std::chrono::milliseconds plainExpiry{120000};
    static constexpr std::chrono::milliseconds delayedExpiry{4 * 3600 * 1000};
    static constexpr std::chrono::milliseconds republishAfter{3 * 3600 * 1000};
    static constexpr std::chrono::milliseconds stepTimeout{8000};

    static std::shared_ptr<CallMembershipManager> create(CallMembershipOperations operations,
                                                         std::shared_ptr<Clock> clock);

    // The first keep-alive (its failure goes to the caller, and no timer starts), then one
    // every 30 s whose failures are ignored.
    QCoro::Task<void> start();
    // As start, for a new join whose membership takes the place of the earlier manager's
    // under the same state key. The earlier one stops (its running steps are waited for, at
    // most 8 s each) and writes nothing more; this one takes over its delayed leave, restarts
    // it (or schedules a new one when the server no longer holds it) and writes its own
    // membership over the earlier one. So the room never sees the membership go, and the
    // server holds one delayed leave of this device throughout. A write of the earlier one
    // that ends after the wait for it is written over again.
    QCoro::Task<void> startReplacing(std::shared_ptr<CallMembershipManager> earlier);
    // Stops the manager; every caller gets the one leave. A manager replaced by another
    // leaves nothing: the membership is its successor's.
    QCoro::Task<void> leave();

    bool stopped() const { return stopped_; }
    bool replaced() const { return replaced_; }
    const std::optional<QString> &delayId() const { return delayId_; }
    // Keep-alive steps that have ended, with or without success.
    int finishedKeepAlives() const { return finishedKeepAlives_; }

private:
    CallMembershipManager(CallMembershipOperations operations, std::shared_ptr<Clock> clock);

    struct Publication {
        QDateTime at;
        std::chrono::milliseconds expiry{0};
    };

    QCoro::Task<void> keepAliveOnce();
    QCoro::Task<void> keepAliveStep();
    QCoro::Task<void> publishChecked(std::chrono::milliseconds expiry);
    QCoro::Task<void> refreshDelayedLeave();
    QCoro::Task<void> scheduleDelayedLeave();
    QCoro::Task<void> runSchedule();
    QCoro::Task<void> runLeave();
    // Waits for each running step in turn, at most the step time each; a step's failure stays
    // its own.
    QCoro::Task<void> settleSteps(QList<std::shared_ptr<SharedOperation>> steps);
    QCoro::Task<void> leaveNow();
    QCoro::Task<void> takeOver(std::shared_ptr<CallMembershipManager> earlier);
    // A write of a replaced manager that ended after its hand-over may have landed over the
    // membership of its successor: the one in charge now writes its own again, or takes the
    // write back once it has left.
    QCoro::Task<void> writeOverEarlierWrite();
    // Stops for a successor and gives up the delayed leave it holds; none when it has left.
    QCoro::Task<std::optional<QString>> handOver();
    QCoro::Task<void> cancelDelayedLeave(QString delayId);
    void armTimer();

    CallMembershipOperations operations_;
    std::shared_ptr<Clock> clock_;
    std::optional<QString> delayId_;
    std::optional<Publication> lastPublication_;
    std::shared_ptr<void> keepAliveTimer_;
    std::shared_ptr<SharedOperation> pendingSchedule_;
    std::optional<QString> scheduledId_;
    std::shared_ptr<SharedOperation> runningKeepAlive_;
    std::shared_ptr<SharedOperation> leaveTask_;
    // The take-over from an earlier manager, while it runs.
    std::shared_ptr<SharedOperation> takingOver_;
    // The manager that took over from this one.
    std::weak_ptr<CallMembershipManager> successor_;
    bool stopped_ = false;
    // Stopped for a successor; handedOver_ once the successor holds the delayed leave.
    bool replaced_ = false;
    bool handedOver_ = false;
    int finishedKeepAlives_ = 0;
};

// The operations of the own membership in the room, over the client's endpoints.
CallMembershipOperations callMembershipOperations(Client &client, const QString &roomId,
                                                  QList<LiveKitFocus> preferredFoci,
                                                  QString callSessionId, CallIntent intent);
QCoro::Task<void> publishOwnCallMembership(Client &client, QString roomId,
                                           QList<LiveKitFocus> preferredFoci, QString callSessionId,
                                           CallIntent intent, std::chrono::milliseconds expiry);
QCoro::Task<void> publishCallLeave(Client &client, QString roomId);
// Cancels this device's stale delayed leaves of the room, then schedules a new one.
QCoro::Task<QString> scheduleDelayedCallLeave(Client &client, QString roomId);

// This device's delayed leaves that an earlier run left scheduled, of one room or of all.
QCoro::Task<void> cancelStaleDelayedCallLeaves(Client &client,
                                               std::optional<QString> roomId = std::nullopt);
// Once per client at start: cancels the stale delayed leaves and empties the memberships of
// this device that an earlier run left in any room.
QCoro::Task<void> clearStaleCallMemberships(Client &client);

} // namespace zv
