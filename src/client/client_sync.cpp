// The sync loop of a client and the processing of each sync answer.

#include "api/async.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "api/on_thread_pool.h"
#include "client/client.h"
#include "room/room.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent>
#include <qcorofuture.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zv {

namespace {

// A large account's initial sync is parsed, applied and freed at once; the allocator keeps
// the freed heap unless told to give it back, and the process stays as large as its peak.
void returnFreedHeapToSystem() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// What the rooms keep of a large sync answer was built on this thread among the answer's
// short-lived memory (store rows, deliveries), a few small pieces in each page of it. Copied
// afresh on the pool, it lies together there; put back, it lets those pages go.
QCoro::Task<void> recopyKeptEvents(QList<std::shared_ptr<Room>> rooms) {
    QList<Room::KeptEvents> originals;
    originals.reserve(rooms.size());
    for (const auto &room : std::as_const(rooms)) {
        originals.append(room->keptEvents());
    }
    auto copyAll = [originals] {
        QList<Room::KeptEvents> copies;
        copies.reserve(originals.size());
        for (const Room::KeptEvents &kept : originals) {
            copies.append(kept.ownCopy());
        }
        return copies;
    };
    QList<Room::KeptEvents> copies = co_await onThreadPool(std::move(copyAll));
    for (qsizetype i = 0; i < rooms.size(); ++i) {
        rooms[i]->replaceKeptEvents(originals.at(i), std::move(copies[i]));
    }
}

} // namespace

void Client::setBackgroundSync(bool on) {
    backgroundSync_ = on;
    if (on) {
        startSyncOperation();
    }
}

std::shared_ptr<SharedOperation>
Client::startSyncOperation(std::optional<std::chrono::milliseconds> timeout) {
    if (runningRound_ && !runningRound_->done()) {
        return runningRound_;
    }
    auto round = SharedOperation::start(runRound(timeout, ++roundSerial_));
    if (!round->done()) {
        runningRound_ = round;
    }
    return round;
}

QCoro::Task<void> Client::startSync(std::optional<std::chrono::milliseconds> timeout) {
    auto round = startSyncOperation(timeout);
    co_await round->wait();
}

QCoro::Task<void> Client::waitForSyncRound() {
    if (auto round = runningRound_) {
        try {
            co_await round->wait();
        } catch (...) {
        }
    }
}

QCoro::Task<void> Client::runRound(std::optional<std::chrono::milliseconds> timeout,
                                   quint64 serial) {
    QPointer<Client> self(this);
    std::exception_ptr failure;
    try {
        co_await syncOnce(timeout, serial);
    } catch (...) {
        failure = std::current_exception();
    }
    // A round an abort left behind ends alone: the round started since is the client's,
    // and only that one hands over to the next.
    if (self && serial == roundSerial_) {
        runningRound_.reset();
        // The next round starts from the event loop, never inside this one's completion.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (backgroundSync_ && isLogged() && !stopped_) {
                    startSyncOperation();
                }
            },
            Qt::QueuedConnection);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> Client::ensureSyncFilter() {
    if (syncFilterId_ || !userId_) {
        co_return;
    }
    QPointer<Client> self(this);
    const QString id = co_await defineFilter(*userId_, syncFilter_);
    if (!self) {
        co_return;
    }
    syncFilterId_ = id;
    co_await database_->clientBox().put(QStringLiteral("sync_filter_id"), id);
}

QCoro::Task<std::optional<SyncUpdate>>
Client::requestSync(std::optional<std::chrono::milliseconds> timeout,
                    std::shared_ptr<std::exception_ptr> failure, AbortTrigger abort) {
    try {
        co_return co_await sync(syncFilterId_, prevBatch_, presence_, timeout, std::move(abort));
    } catch (const MatrixException &) {
        *failure = std::current_exception();
    } catch (const std::exception &e) {
        *failure = std::make_exception_ptr(SyncConnectionException(exceptionText(e)));
    }
    co_return std::nullopt;
}

QCoro::Task<void> Client::syncOnce(std::optional<std::chrono::milliseconds> timeout,
                                   quint64 serial) {
    QPointer<Client> self(this);
    std::exception_ptr failure;
    const QDateTime now = clock().now();
    if (now < throttleUntil_ && !stopped_) {
        // Dropped right after the wake, so a second queued wake finds no receiver.
        auto wake = std::make_shared<ThrottleWake>();
        throttleWake_ = wake;
        auto timer = clock().callAfter(std::chrono::milliseconds(now.msecsTo(throttleUntil_)),
                                       [weak = std::weak_ptr<ThrottleWake>(wake)] {
                                           if (auto w = weak.lock()) {
                                               w->fire();
                                           }
                                       });
        co_await qCoro(static_cast<detail::CompletionSignal *>(wake.get()),
                       &detail::CompletionSignal::completed);
        timer.reset();
        wake.reset();
        // Aborted while it waited: the round started since does the work.
        if (!self || serial != roundSerial_) {
            co_return;
        }
    }
    throttleUntil_ = clock().now().addMSecs(syncThrottle.count());
    if (!isLogged() || stopped_ || aborting_) {
        co_return;
    }
    try {
        if (initRunning_) {
            Logger::instance().debug(
                QStringLiteral("Running sync while init isn't done yet, dropping request"));
            co_return;
        }
        if (prevBatch_ && !timeout) {
            timeout = longPollTimeout;
        }
        co_await refreshTokenIfExpiringWithin(timeout ? 2 * *timeout
                                                      : std::chrono::milliseconds(60'000));
        if (!self) {
            co_return;
        }
        if (loginState() == LoginState::softLoggedOut) {
            // A refresh that failed before is tried again once its pause is over.
            co_await handleSoftLogout();
            if (!self || !isLogged()) {
                co_return;
            }
            const bool tokenStillValid =
                accessTokenExpiresAt_ && clock().now() < *accessTokenExpiresAt_;
            if (loginState() == LoginState::softLoggedOut && !tokenStillValid) {
                // The server refuses this token: a sync would only be refused again. The
                // round ends; the next one waits for the refresh's pause.
                co_return;
            }
        }
        co_await ensureSyncFilter();
        if (!self) {
            co_return;
        }

        auto requestFailure = std::make_shared<std::exception_ptr>();
        // A request given up on is aborted: a long poll left running would hold one of the
        // few connections to the homeserver that every other request needs too.
        const AbortTrigger abort;
        syncRequestAbort_ = abort;
        auto answerTask = requestSync(timeout, requestFailure, abort);
        const qint64 requestId = ++nextRequestId_;
        currentRequestId_ = requestId;
        onSyncStatus.add(SyncStatusUpdate{SyncStatus::waitingForResponse, {}, {}});
        std::optional<SyncUpdate> answer;
        // An initial sync is as long as the account is big: the server may build it for
        // far longer than any grace, and asking again would only make it build it twice.
        if (timeout && prevBatch_) {
            answer =
                co_await withTimeout(std::move(answerTask), clock(), *timeout + syncAnswerGrace,
                                     QStringLiteral("The sync answer timed out"), abort);
        } else {
            answer = co_await std::move(answerTask);
        }
        if (!self) {
            co_return;
        }
        onSyncStatus.add(SyncStatusUpdate{SyncStatus::processing, {}, {}});
        // An abort replaced this request: what came of it, answer or failure, is dropped.
        if (currentRequestId_ != requestId) {
            Logger::instance().warning(
                QStringLiteral("Current sync request ID has changed. Dropping this sync loop!"));
            co_return;
        }
        if (!answer) {
            if (*requestFailure) {
                std::rethrow_exception(*requestFailure);
            }
            throw Exception(QStringLiteral("Unknown sync error"));
        }
        if (startupLoads_) {
            co_await startupLoads_->wait();
        }
        syncTransaction_ = SharedOperation::start(runSyncTransaction(*answer));
        auto transaction = syncTransaction_;
        co_await transaction->wait();
        // An abort that came after the transaction was done may have run before this
        // resumed (a cache clear forgets the position): the answer's token is not taken.
        if (!self || stopped_ || aborting_ || currentRequestId_ != requestId) {
            co_return;
        }
        const bool initialSync = !prevBatch_;
        prevBatch_ = answer->nextBatch;
        // Everything in it is applied and stored: the rooms keep what they show.
        answer.reset();
        onSyncStatus.add(SyncStatusUpdate{SyncStatus::cleaningUp, {}, {}});
        runDetached(deleteOldFiles());
        if (encryption_) {
            co_await encryption_->updateUserDeviceKeys();
        }
        if (encryption_ && encryption_->olmAccountReady()) {
            runDetached(encryption_->cleanupFinishedVerifications());
        }
        try {
            co_await flushToDeviceQueue();
        } catch (...) {
        }
        if (!self) {
            co_return;
        }
        throttleUntil_ = clock().now();
        if (initialSync) {
            // The page cache grew with the answer's rows; it fills again as reads need it.
            co_await database_->database().execute(QStringLiteral("PRAGMA shrink_memory"));
            if (!self) {
                co_return;
            }
            co_await recopyKeptEvents(rooms);
            if (!self) {
                co_return;
            }
            returnFreedHeapToSystem();
        }
        onSyncStatus.add(SyncStatusUpdate{SyncStatus::finished, {}, {}});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        co_await handleSyncFailure(failure);
    }
}

QCoro::Task<void> Client::handleSyncFailure(std::exception_ptr failure) {
    enum class Then { nothing, softLogout, clearSession } then = Then::nothing;
    try {
        std::rethrow_exception(failure);
    } catch (const MatrixException &e) {
        onSyncStatus.add(SyncStatusUpdate{SyncStatus::error, ClientErrorEvent{failure}, {}});
        // A refused token refresh has already cleared the session: nothing left to end.
        if (e.error() == MatrixError::M_UNKNOWN_TOKEN && isLogged()) {
            if (e.softLogout().value_or(false) || accessTokenExpiresAt_) {
                Logger::instance().warning(
                    QStringLiteral("The user has been logged out! Try to refresh token..."), e);
                then = Then::softLogout;
            } else {
                Logger::instance().warning(
                    QStringLiteral("The user has been logged out! No refresh token and the server "
                                   "did not offer a soft logout, so the session cannot be "
                                   "recovered."),
                    e);
                then = Then::clearSession;
            }
        }
    } catch (const SyncConnectionException &e) {
        // A disposed client aborted the request itself: nothing failed.
        if (stopped_) {
            co_return;
        }
        Logger::instance().warning(
            QStringLiteral("Syncloop failed: Client has not connection to the server"), e);
        onSyncStatus.add(SyncStatusUpdate{SyncStatus::error, ClientErrorEvent{failure}, {}});
    } catch (const std::exception &e) {
        if (!isLogged() || stopped_ || aborting_) {
            co_return;
        }
        Logger::instance().error(QStringLiteral("Error during processing events"), e);
        onSyncStatus.add(SyncStatusUpdate{SyncStatus::error, ClientErrorEvent{failure}, {}});
    }
    if (then == Then::softLogout) {
        co_await handleSoftLogout();
    } else if (then == Then::clearSession) {
        co_await clearSession(SessionClearReason::unknownToken);
    }
}

QCoro::Task<void> Client::runSyncTransaction(SyncUpdate update) {
    co_await database_->transaction([this, &update](StoreTransaction &t) -> QCoro::Task<void> {
        co_await processSync(update, Direction::f, &t);
        if (update.nextBatch != prevBatch_.value_or(QString())) {
            co_await storePrevBatch(update.nextBatch, &t);
        }
    });
}

QCoro::Task<void> Client::storePrevBatch(QString token, StoreTransaction *transaction) {
    const QStringList keys = co_await database_->clientBox().getAllKeys();
    if (keys.isEmpty()) {
        co_return;
    }
    co_await database_->clientBox().put(QStringLiteral("prev_batch"), token, transaction);
}

QCoro::Task<void> Client::abortSync() {
    // Every round under way is left behind; one waiting out the throttle ends now.
    ++roundSerial_;
    if (auto wake = throttleWake_.lock()) {
        wake->fire();
    }
    aborting_ = true;
    backgroundSync_ = false;
    currentRequestId_ = -1;
    if (std::optional<AbortTrigger> request = std::exchange(syncRequestAbort_, std::nullopt)) {
        request->abort();
    }
    if (auto transaction = syncTransaction_) {
        try {
            co_await transaction->wait();
        } catch (...) {
        }
    }
    runningRound_.reset();
    aborting_ = false;
}

QCoro::Task<void> Client::deleteOldFiles() {
    const auto directory = database_->fileCacheDirectory();
    if (!directory) {
        co_return;
    }
    const QDateTime limit = clock().now().addDays(-ClientDatabase::cachedFileAgeLimit.count());
    // Listing and deleting touch the disk: off the UI thread.
    // Named first: GCC 12 destroys a capturing lambda built inside co_await twice.
    auto removeOld = [dir = *directory, limit] {
        QStringList removed;
        const QFileInfoList entries =
            QDir(dir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo &entry : entries) {
            if (!entry.isFile() || entry.isSymLink() || entry.lastModified() >= limit) {
                continue;
            }
            if (QFile::remove(entry.absoluteFilePath())) {
                removed.append(entry.absoluteFilePath());
            }
        }
        return removed;
    };
    const QStringList deleted = co_await QtConcurrent::run(std::move(removeOld));
    for (const QString &path : deleted) {
        Logger::instance().verbose(QStringLiteral("Delete old file"), path);
    }
}

QCoro::Task<void> Client::processSync(SyncUpdate update, std::optional<Direction> direction,
                                      StoreTransaction *transaction) {
    if (update.toDevice) {
        QList<BasicEventWithSender> events = *update.toDevice;
        if (encryption_) {
            events = co_await encryption_->handleToDeviceEvents(events, transaction);
        }
        QList<Event> callEvents;
        for (const auto &event : events) {
            if (isCallEventType(event.type)) {
                callEvents.append(Event(event.content, event.type, QString(), event.sender,
                                        clock().now(), nullptr));
            }
            onToDeviceEvent.add(event);
        }
        if (!callEvents.isEmpty()) {
            onCallEvents.add(callEvents);
        }
    }
    if (update.rooms) {
        co_await handleRooms(*update.rooms, direction, transaction);
    }
    if (update.presence) {
        for (const PresenceEvent &event : *update.presence) {
            const CachedPresence cached = CachedPresence::fromPresenceEvent(event, clock().now());
            presences_.insert(event.sender, cached);
            onPresence.add(event);
            onPresenceChanged.add(cached);
            co_await database_->presencesBox().put(event.sender, cached.toJson(), transaction);
        }
    }
    if (update.accountData) {
        for (const BasicEvent &event : *update.accountData) {
            co_await database_->accountDataBox().put(event.type, event.content, transaction);
            accountData_.insert(event.type, event);
            onAccountData.add(event);
            if (event.type == eventType::pushRules) {
                updatePushRuleEvaluator();
            }
        }
    }
    if (update.deviceLists && encryption_) {
        co_await encryption_->handleDeviceListsUpdate(*update.deviceLists, transaction);
    }
    if (encryptionEnabled()) {
        // Servers leave the counts out of answers in which they did not change (an idle long
        // poll); read as zero, every such answer would upload a whole batch of keys again.
        std::optional<QMap<QString, int>> counts = update.deviceOneTimeKeysCount;
        if (!counts || counts->isEmpty()) {
            counts = QMap<QString, int>{
                {algorithm::signedCurve25519, encryption_->maxNumberOfOneTimeKeys()}};
        }
        runDetached(encryption_->handleDeviceOneTimeKeysCount(std::move(counts),
                                                              update.deviceUnusedFallbackKeyTypes));
    }
    sortRooms();
    onSync.add(update);
    // Each listener gets its own copy; a remembered initial sync would keep the whole parsed
    // answer of a large account alive until the next one.
    onSync.forgetLatest();
    if (hasUpdates(update)) {
        onSyncWithUpdates.add(update);
        onSyncWithUpdates.forgetLatest();
    }
}

QCoro::Task<void> Client::handleSync(SyncUpdate update, std::optional<Direction> direction,
                                     StoreTransaction *transaction) {
    co_await processSync(std::move(update), direction, transaction);
}

QCoro::Task<SyncUpdate> Client::waitForRoomInSync(QString roomId, bool join, bool invite,
                                                  bool leave) {
    if (!join && !invite && !leave) {
        join = invite = leave = true;
    }
    const auto holdsRoom = [&](const SyncUpdate &u) {
        return u.rooms && ((join && u.rooms->join && u.rooms->join->contains(roomId)) ||
                           (invite && u.rooms->invite && u.rooms->invite->contains(roomId)) ||
                           (leave && u.rooms->leave && u.rooms->leave->contains(roomId)));
    };
    if (onSync.closedBy()) {
        std::rethrow_exception(onSync.closedBy());
    }
    // Both streams deliver in the order of their adds, so the finished status
    // that follows the update is never missed.
    detail::CompletionSignal signal;
    std::optional<SyncUpdate> found;
    bool completed = false;
    std::exception_ptr failure;
    auto updates = onSync.listen(&signal, [&](const SyncUpdate &u) {
        if (!found && holdsRoom(u)) {
            found = u;
        }
    });
    auto statuses = onSyncStatus.listen(&signal, [&](const SyncStatusUpdate &s) {
        if (found && !completed && !failure && s.status == SyncStatus::finished) {
            completed = true;
            emit signal.completed();
        }
    });
    // A disposed client syncs no more.
    auto closing = onSync.onClose([&](const std::exception_ptr &reason) {
        if (!completed && !failure) {
            failure = reason;
            emit signal.completed();
        }
    });
    co_await qCoro(&signal, &detail::CompletionSignal::completed);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*found);
}

} // namespace zv
