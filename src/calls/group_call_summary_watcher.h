#pragma once

#include "api/cached_stream_controller.h"
#include "api/clock.h"
#include "room/event.h"

#include <QPointer>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace zv {

class Client;
class Room;

// Sends the summary of a group call once nobody of its session is left in it. Made by the
// join of a group call for the call's first notification; once armed (when the own
// membership is gone) it sends as soon as the session's last membership has gone or expired,
// at a sync or at the earliest expiry. It keeps itself until it has sent, so it outlives the
// call page; it sends at most once.
class GroupCallSummaryWatcher : public std::enable_shared_from_this<GroupCallSummaryWatcher> {
public:
    using Send =
        std::function<QCoro::Task<void>(std::chrono::milliseconds duration, bool answered)>;

    static std::shared_ptr<GroupCallSummaryWatcher> create(Client &client,
                                                           std::shared_ptr<Room> room,
                                                           Event watched, Send send,
                                                           std::shared_ptr<Clock> clock);

    void arm();
    void check();
    // Stops watching without sending (the account goes).
    void dispose();

    const Event &watched() const { return watched_; }
    bool armed() const { return armed_; }
    bool done() const { return done_; }
    bool answered() const { return answered_; }
    // The send action has run to its end (or the watcher was disposed of).
    bool finished() const { return finished_; }

private:
    GroupCallSummaryWatcher(std::shared_ptr<Room> room, Event watched, Send send,
                            std::shared_ptr<Clock> clock);
    QCoro::Task<void> sendOnce(std::chrono::milliseconds duration, bool answered);

    std::shared_ptr<Room> room_;
    Event watched_;
    Send send_;
    std::shared_ptr<Clock> clock_;
    QObject context_;
    Subscription sync_;
    std::shared_ptr<void> timer_;
    std::shared_ptr<GroupCallSummaryWatcher> keep_;
    bool armed_ = false;
    bool done_ = false;
    bool answered_ = false;
    bool finished_ = false;
};

} // namespace zv
