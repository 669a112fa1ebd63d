#include "calls/group_call_summary_watcher.h"

#include "api/async.h"
#include "api/logger.h"
#include "calls/call_membership.h"
#include "client/client.h"
#include "room/room.h"

namespace zv {

namespace {
const QString sessionIdKey = QStringLiteral("com.zavivari.call.session_id");
constexpr std::chrono::milliseconds recheckMargin{50};
} // namespace

GroupCallSummaryWatcher::GroupCallSummaryWatcher(std::shared_ptr<Room> room, Event watched,
                                                 Send send, std::shared_ptr<Clock> clock)
    : room_(std::move(room))
    , watched_(std::move(watched))
    , send_(std::move(send))
    , clock_(std::move(clock)) {}

std::shared_ptr<GroupCallSummaryWatcher>
GroupCallSummaryWatcher::create(Client &client, std::shared_ptr<Room> room, Event watched,
                                Send send, std::shared_ptr<Clock> clock) {
    std::shared_ptr<GroupCallSummaryWatcher> watcher(new GroupCallSummaryWatcher(
        std::move(room), std::move(watched), std::move(send), std::move(clock)));
    watcher->keep_ = watcher;
    const std::weak_ptr<GroupCallSummaryWatcher> weak = watcher;
    watcher->sync_ = client.onSync.listen(&watcher->context_, [weak](const SyncUpdate &) {
        if (const std::shared_ptr<GroupCallSummaryWatcher> self = weak.lock()) {
            self->check();
        }
    });
    // Without its account there is nothing left to send with.
    QObject::connect(&client, &QObject::destroyed, &watcher->context_, [weak] {
        if (const std::shared_ptr<GroupCallSummaryWatcher> self = weak.lock()) {
            self->dispose();
        }
    });
    watcher->check();
    return watcher;
}

void GroupCallSummaryWatcher::arm() {
    armed_ = true;
    check();
}

void GroupCallSummaryWatcher::dispose() {
    done_ = true;
    finished_ = true;
    sync_.cancel();
    timer_.reset();
    keep_.reset();
}

void GroupCallSummaryWatcher::check() {
    if (done_) {
        return;
    }
    const QString session = watched_.content.value(sessionIdKey).toString();
    const QDateTime now = clock_->now();
    QList<CallMembership> remaining;
    for (const CallMembership &membership : getCallMemberships(*room_, now)) {
        if (membership.callSessionId.value_or(QString()) == session) {
            remaining.append(membership);
        }
    }
    for (const CallMembership &membership : remaining) {
        answered_ = answered_ || membership.sender != watched_.sender;
    }
    if (!armed_ || !remaining.isEmpty()) {
        timer_.reset();
        if (remaining.isEmpty()) {
            return;
        }
        QDateTime earliest;
        for (const CallMembership &membership : remaining) {
            const QDateTime expiry =
                membership.createdAt.value_or(now).addMSecs(membership.expires.count());
            if (!earliest.isValid() || expiry < earliest) {
                earliest = expiry;
            }
        }
        const std::weak_ptr<GroupCallSummaryWatcher> weak = weak_from_this();
        const auto wait = std::max(std::chrono::milliseconds(now.msecsTo(earliest)),
                                   std::chrono::milliseconds(0)) +
                          recheckMargin;
        timer_ = clock_->callAfter(wait, [weak] {
            if (const std::shared_ptr<GroupCallSummaryWatcher> self = weak.lock()) {
                self->check();
            }
        });
        return;
    }
    done_ = true;
    sync_.cancel();
    timer_.reset();
    const std::chrono::milliseconds duration(watched_.originServerTs.msecsTo(now));
    runDetached(sendOnce(duration, answered_));
}

QCoro::Task<void> GroupCallSummaryWatcher::sendOnce(std::chrono::milliseconds duration,
                                                    bool answered) {
    // Held until the summary has gone.
    std::shared_ptr<GroupCallSummaryWatcher> self = std::move(keep_);
    try {
        co_await send_(duration, answered);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to send group call summary"), e);
    }
    finished_ = true;
}

} // namespace zv
