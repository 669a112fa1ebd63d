#pragma once

#include "api/async.h"
#include "api/cached_stream_controller.h"
#include "api/direction.h"
#include "api/sync_update.h"
#include "room/event.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Room;

// The event starts a poll ("org.matrix.msc3381.poll.start"): its answers and end are fetched
// with it. Answers and ends themselves start nothing.
bool isPollStartEvent(const Event &event);

// A run of a room's events, newest first, with the tokens to page on from it.
struct TimelineChunk {
    // Token for older events; empty when there is none.
    QString prevBatch;
    // Token for newer events; empty when the chunk reaches the live end.
    QString nextBatch;
    QList<Event> events;
};

// The live, newest-first event list of an open room. It follows the client's event
// streams until its owner calls cancelSubscriptions() (or drops it).
class Timeline : public std::enable_shared_from_this<Timeline> {
public:
    using IndexCallback = std::function<void(int index)>;
    using UpdateCallback = std::function<void()>;

    static constexpr int storePageSize = 100;
    static constexpr int serverPageSize = 100;
    static constexpr int referencesPageSize = 50;

    Timeline(Room *room, TimelineChunk chunk, IndexCallback onChange = {},
             IndexCallback onInsert = {}, UpdateCallback onUpdate = {});
    Timeline(const Timeline &) = delete;
    Timeline &operator=(const Timeline &) = delete;
    ~Timeline();

    void cancelSubscriptions();

    // Relation index upkeep.
    void addRelation(const Event &event);
    void removeRelation(const Event &event);

    // The first index whose event id or transaction id is one of the given ids;
    // the number of events when there is none.
    int indexOfEvent(const QString &eventId,
                     const std::optional<QString> &transactionId = std::nullopt) const;
    void removeEventById(const QString &id);
    void pruneAfterLimitedSync(const SyncUpdate &update);
    // Where a new live event goes: below the failed local echoes on top.
    static int firstNonFailedIndex(const QList<Event> &events);

    // Merges one event of the client's timeline (live) or history stream.
    void applyEvent(const Event &event, EventUpdateType type);
    QCoro::Task<void> retryDecryption(QString sessionId);

    // Paging; each returns when the loaded events are in the list.
    QCoro::Task<void> requestHistory();
    QCoro::Task<void> requestFuture();
    QCoro::Task<void> requestEvents(Direction direction, bool isLeftRoom = false);
    // Completes once no paging in the direction runs, at once when none does. The running
    // request's failure stays its own caller's.
    QCoro::Task<void> waitForPaging(Direction direction);
    // The number of events the server gave.
    QCoro::Task<int> requestFragmentEvents(Direction direction);

    // Loads the "m.reference" relations of the event once; false when they could not be
    // fetched (logged; a later call tries again).
    QCoro::Task<bool> fetchReferences(QString eventId);
    // The references of every poll start among the events, all asked for at once.
    QCoro::Task<void> fetchPollReferences(QList<Event> events);

    Room *room;
    QMap<QString, QMap<QString, QList<Event>>> relations;
    UpdateCallback onUpdate;
    IndexCallback onChange;
    IndexCallback onInsert;
    bool isRequestingHistory = false;
    bool isRequestingFuture = false;
    bool allowNewEvents = true;
    bool isFragmentedTimeline = false;
    // While a server history answer is being applied, the per-event onUpdate calls wait.
    bool historyBatchArriving = false;
    QHash<QString, std::shared_ptr<SharedOperation>> referenceFetches;
    TimelineChunk chunk;
    bool storeHistoryExhausted = false;

private:
    void applyEventUnchecked(const Event &event, EventUpdateType type);
    QCoro::Task<void> loadMissingMembers(QList<Event> events);
    QCoro::Task<void> fetchReferencePages(QString eventId, std::shared_ptr<Timeline> self);
    void notifyUpdate() const;
    void endPaging(bool &requesting);

    // Holds the room while the timeline is open, where the room is shared.
    std::shared_ptr<Room> roomHolder_;
    std::unique_ptr<QObject> context_;
    // Told each time a history or future request ends.
    std::unique_ptr<detail::CompletionSignal> pagingEnded_ =
        std::make_unique<detail::CompletionSignal>();
    Subscription onTimelineEventSubscription_;
    Subscription onHistoryEventSubscription_;
    Subscription onSyncSubscription_;
    Subscription onSessionKeyReceivedSubscription_;
    Subscription onSendCancelledSubscription_;
};

} // namespace zv
