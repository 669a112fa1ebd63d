#pragma once

#include "api/cached_stream_controller.h"
#include "api/repeating_run.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Clock;
class Room;
struct SyncUpdate;

// One per client: puts a room's notification level back when its timed mute has ended and
// clears the stored end, whichever device of the user is running then. A timer waits for the
// next end; a room whose lift failed is tried again at most once a minute.
class TimedMuteWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds retryPause = std::chrono::minutes(1);

    // The client's watcher, made on first use with the client's clock; it goes with the
    // client. Listening to sync and the first refresh are the caller's (startWatching).
    static TimedMuteWatcher &of(Client &client);
    // A watcher on its own clock (tests drive time by hand).
    static TimedMuteWatcher &create(Client &client, std::shared_ptr<Clock> clock);

    // Listens to the client's sync and refreshes once.
    void startWatching();
    // One run at a time: a call while one runs asks for one more pass and joins it.
    QCoro::Task<void> refresh();
    void onSync(const SyncUpdate &update);
    void dispose();

    // Mutes down to mentions; with a duration until now plus it, without one for ever.
    QCoro::Task<void> muteFor(std::shared_ptr<Room> room,
                              std::optional<std::chrono::milliseconds> duration);
    QCoro::Task<void> unmute(std::shared_ptr<Room> room);

    bool hasRun() const { return hasRun_; }
    bool running() const { return runs_.running(); }
    // When the timer fires next; none without a timer.
    std::optional<QDateTime> nextWake() const { return nextWake_; }
    const QHash<QString, QDateTime> &failures() const { return failures_; }

private:
    TimedMuteWatcher(Client &client, std::shared_ptr<Clock> clock);
    static QCoro::Task<void> liftExpired(QPointer<TimedMuteWatcher> self);
    void startTimer(std::chrono::milliseconds wait);

    Client &client_;
    std::shared_ptr<Clock> clock_;
    QHash<QString, QDateTime> failures_;
    std::shared_ptr<void> timer_;
    std::shared_ptr<void> firedTimer_;
    std::optional<QDateTime> nextWake_;
    RepeatingRun runs_;
    bool hasRun_ = false;
    bool disposed_ = false;
    Subscription syncSubscription_;
};

} // namespace zv
