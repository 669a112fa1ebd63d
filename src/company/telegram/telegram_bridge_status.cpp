/*
 * Keeps the state of an account's Telegram links and the chats bridged for it.
 * TelegramBridgeStatus asks the bridge, stores the outcome in a cache shared by the process and
 * hands it to the client's PublishedWhoami. TelegramBridgeMonitor polls through that status while
 * it has listeners, reads the logins back from PublishedWhoami, and compares the client's Telegram
 * chats after syncs to notice arrivals. Pending links and joins are marks that run out by timer
 * and shorten the wait between polls. Both objects can be closed or deleted while a request waits,
 * so the code after each wait checks for that before it goes on.
 */
#include "company/telegram/telegram_bridge_status.h"

#include "api/async.h"
#include "api/matrix_names.h"
#include "api/sync_update.h"
#include "client/client.h"
#include "room/room.h"
#include "room/room_kinds.h"

#include <QHash>

namespace zv {

namespace {

// The outcome of the last finished refresh. An entry can hold both an answer and an error: a
// failed refresh keeps the links known before it.
struct CacheEntry {
    QPointer<Client> client;
    std::optional<TelegramBridgeWhoami> whoami;
    std::optional<TelegramBridgeErrorKind> error;
    QDateTime validUntil;
};

QHash<const Client *, CacheEntry> &statusCache() {
    static QHash<const Client *, CacheEntry> cache;
    return cache;
}

// The account's entry; none when there is none or it belonged to an account now gone.
const CacheEntry *cacheEntryOf(const Client &client) {
    // The key is a bare address, which a later Client may get again. The QPointer in the entry
    // becomes null when its account is destroyed, so a reused address does not bring up the old
    // account's links. The pointer returned goes into the hash, so use it before anything is
    // inserted or cleared.
    const auto found = statusCache().constFind(&client);
    if (found == statusCache().constEnd() || found->client.data() != &client) {
        return nullptr;
    }
    return &*found;
}

} // namespace

int telegramLoginUnreadCount(const std::optional<QSet<QString>> &folderRooms, int loginCount,
                             const QList<std::shared_ptr<Room>> &rooms) {
    // Without a folder nothing tells which login a chat belongs to. With exactly one login all
    // Telegram chats are its own; with two the count would be a guess, so it is 0.
    if (!folderRooms && loginCount != 1) {
        return 0;
    }
    int count = 0;
    for (const std::shared_ptr<Room> &room : rooms) {
        if (!room || room->isHiddenServiceRoom() || isSpace(*room) ||
            roomLinkedSystem(*room) != &telegramLinkedSystem()) {
            continue;
        }
        if (folderRooms && !folderRooms->contains(room->id())) {
            continue;
        }
        // Chats are counted, not messages: a room with five notifications adds one. An invite
        // counts even with no notifications.
        if (room->notificationCount() <= 0 && !room->isMarkedUnread() &&
            room->membership() != Membership::invite) {
            continue;
        }
        const QMap<QString, Tag> tags = room->tags();
        if (tags.contains(roomTag::archived) || tags.contains(roomTag::savedMessages)) {
            continue;
        }
        ++count;
    }
    return count;
}

PublishedWhoami::PublishedWhoami(QObject *parent)
    : QObject(parent) {}

PublishedWhoami &PublishedWhoami::of(Client &client) {
    // One per client: the object is found again among the client's direct children, so publishers
    // and readers meet at the same one.
    if (auto *existing =
            client.findChild<PublishedWhoami *>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    // A child of the client: it lives as long as the account.
    return *new PublishedWhoami(&client);
}

void PublishedWhoami::setValue(std::optional<TelegramBridgeWhoami> value) {
    // An equal answer sends no signal, so repeated polls with the same result do not make
    // listeners redraw.
    if (value == value_) {
        return;
    }
    value_ = std::move(value);
    emit changed();
}

TelegramBridgeStatus::TelegramBridgeStatus(Client &client, std::unique_ptr<TelegramBridgeApi> api,
                                           QObject *parent)
    : QObject(parent)
    , client_(&client)
    , api_(std::move(api)) {
    api_->linkClient(&client);
    // The cached links are taken whatever their age, so there is something to show before the
    // first refresh(); a cached error is not taken over.
    if (const CacheEntry *entry = cacheEntryOf(client)) {
        whoami_ = entry->whoami;
    }
}

TelegramBridgeStatus::~TelegramBridgeStatus() {
    restart();
}

void TelegramBridgeStatus::clearCache() {
    statusCache().clear();
}

// Closes the object; refresh() returns at once afterwards. It may be called more than once, as
// when the monitor closes the status and the destructor follows.
void TelegramBridgeStatus::restart() {
    if (closed_) {
        return;
    }
    // Set before dispose(), which ends the running request: fetch() must find the object closed
    // when it resumes, or it would publish the aborted call's outcome.
    closed_ = true;
    api_->dispose();
    disconnect(this, &TelegramBridgeStatus::changed, nullptr, nullptr);
}

// Callers that come while a fetch runs wait for that one, even with force, so one request serves
// them all. Otherwise an entry still valid is used without asking the bridge, failures included,
// and force skips that look.
QCoro::Task<void> TelegramBridgeStatus::refresh(bool force) {
    if (closed_ || !client_) {
        co_return;
    }
    if (!refreshing_) {
        const CacheEntry *entry = force ? nullptr : cacheEntryOf(*client_);
        if (entry && client_->sharedClock()->now() < entry->validUntil) {
            whoami_ = entry->whoami;
            error_ = entry->error;
            emit changed();
            co_return;
        }
        std::shared_ptr<SharedOperation> started = SharedOperation::start(fetch(this));
        // fetch() may finish before start() returns, and it has then already reset refreshing_.
        // Storing it now would make later calls wait on a finished operation and never ask again.
        if (!started->done()) {
            refreshing_ = started;
        }
        // The local copy keeps the operation alive while this waits, since fetch() resets the
        // member before it ends.
        const std::shared_ptr<SharedOperation> operation = started;
        co_await operation->wait();
        co_return;
    }
    const std::shared_ptr<SharedOperation> operation = refreshing_;
    co_await operation->wait();
}

// Ends a refresh whatever its outcome. The cache and PublishedWhoami are brought up to date before
// changed() goes out, so its listeners find all three in step. With an error the published value
// is none, though whoami_ and the cache keep the last known links.
void TelegramBridgeStatus::finish() {
    loading_ = false;
    if (client_) {
        statusCache().insert(client_.data(), CacheEntry{client_, whoami_, error_,
                                                        client_->sharedClock()->now().addMSecs(
                                                            cacheLifetime.count())});
        PublishedWhoami::of(*client_).setValue(error_ ? std::nullopt : whoami_);
    }
    emit changed();
}

// Takes a QPointer instead of using this, because the status may be destroyed while the bridge
// answers; self must be checked before it is touched again.
QCoro::Task<void> TelegramBridgeStatus::fetch(QPointer<TelegramBridgeStatus> self) {
    self->loading_ = true;
    emit self->changed();
    QCoro::Task<TelegramBridgeWhoami> asking = self->api_->whoami();
    std::optional<TelegramBridgeWhoami> result;
    std::optional<TelegramBridgeErrorKind> failedKind;
    bool cancelled = false;
    std::exception_ptr other;
    try {
        result = co_await std::move(asking);
    } catch (const TelegramBridgeApiError &e) {
        failedKind = e.kind();
    } catch (const TelegramBridgeCancelled &) {
        cancelled = true;
    } catch (...) {
        other = std::current_exception();
    }
    if (!self || self->closed_) {
        co_return;
    }
    // Reset before finish() sends changed(), so a listener that calls refresh() then does not join
    // the operation that is just ending.
    self->refreshing_.reset();
    if (result) {
        self->whoami_ = std::move(result);
        self->error_.reset();
    } else if (failedKind) {
        // A refused token while the links are known keeps them on screen without an error.
        if (*failedKind == TelegramBridgeErrorKind::unauthorized) {
            // With no links known the refusal is turned into unavailable, so error_ does not hold
            // unauthorized. With links known, finish() goes on publishing them.
            self->error_ =
                self->whoami_ ? std::nullopt : std::optional(TelegramBridgeErrorKind::unavailable);
        } else {
            self->error_ = failedKind;
        }
    }
    Q_UNUSED(cancelled);
    self->finish();
    // An unexpected exception is passed on only now, after loading_ has ended and the listeners
    // know. Like a cancelled call, it leaves whoami_ and error_ as they were.
    if (other) {
        std::rethrow_exception(other);
    }
}

TelegramBridgeMonitor::TelegramBridgeMonitor(Client &client,
                                             std::unique_ptr<TelegramBridgeStatus> status,
                                             QObject *parent)
    : QObject(parent)
    , client_(&client)
    , status_(std::move(status)) {
    whoamiConnection_ = connect(&PublishedWhoami::of(client), &PublishedWhoami::changed, this,
                                &TelegramBridgeMonitor::changed);
    // The first look only sets the base for later ones: chats already there are not marked as
    // arrivals.
    scanChats(false);
    // Only rooms and the direct chats make a chat bridged; other answers leave the chats as
    // they were, and walking every room for each would cost an idle account its CPU.
    syncSubscription_ = client.onSync.listen(this, [this](const SyncUpdate &update) {
        // A change of the direct chats can make any room a bridged chat or stop it being one, so
        // all rooms are walked; otherwise the changed rooms are enough.
        if (carriesAccountData(update, eventType::direct)) {
            scanChats(true);
        } else if (changesRooms(update)) {
            scanChats(true, changedRoomIds(update));
        }
    });
    // A signed-out account's monitor ends; signing in again makes a new one.
    loginSubscription_ = client.onLoginState.listen(this, [this](const LoginState &state) {
        if (state == LoginState::loggedOut) {
            dispose();
        }
    });
    // The rooms read from the store at start are not arrivals.
    if (const std::shared_ptr<SharedOperation> loads = client.startupLoads();
        loads && !loads->done()) {
        // The lambda captures nothing and takes its values as parameters: those are copied into
        // the coroutine, while captures would go with the temporary lambda at the first wait.
        runDetached([](QPointer<TelegramBridgeMonitor> self,
                       std::shared_ptr<SharedOperation> loads) -> QCoro::Task<void> {
            // A failed load is ignored, since the rooms that did arrive should still be taken into
            // the base.
            try {
                co_await loads->wait();
            } catch (...) {
            }
            if (self && !self->closed_) {
                self->scanChats(false);
            }
        }(QPointer<TelegramBridgeMonitor>(this), loads));
    }
}

TelegramBridgeMonitor &TelegramBridgeMonitor::of(Client &client, const QString &bridgeUrl) {
    // The factory holds the client weakly. An empty address gives no API, and so a monitor that
    // follows chats but does not poll.
    const QPointer<Client> account(&client);
    return of(client, [account, bridgeUrl]() -> std::unique_ptr<TelegramBridgeApi> {
        if (bridgeUrl.isEmpty() || !account) {
            return nullptr;
        }
        return TelegramBridgeApi::forClient(*account, bridgeUrl);
    });
}

TelegramBridgeMonitor &
TelegramBridgeMonitor::of(Client &client,
                          const std::function<std::unique_ptr<TelegramBridgeApi>()> &makeApi) {
    // A client has one monitor, owned by it as a child. When it exists already, makeApi is not
    // called and its API stays in use.
    if (TelegramBridgeMonitor *found = find(client)) {
        return *found;
    }
    std::unique_ptr<TelegramBridgeStatus> status;
    if (client.bearerToken && client.userID()) {
        if (std::unique_ptr<TelegramBridgeApi> api = makeApi ? makeApi() : nullptr) {
            status = std::make_unique<TelegramBridgeStatus>(client, std::move(api));
        }
    }
    return *new TelegramBridgeMonitor(client, std::move(status), &client);
}

TelegramBridgeMonitor *TelegramBridgeMonitor::find(Client &client) {
    return client.findChild<TelegramBridgeMonitor *>(QString(), Qt::FindDirectChildrenOnly);
}

// Compares the Telegram chats with those of the last look. With changedRooms only these are looked
// up again; without it the map is built anew from all rooms.
void TelegramBridgeMonitor::scanChats(bool markArrivals, std::optional<QStringList> changedRooms) {
    if (!client_ || closed_) {
        return;
    }
    QHash<QString, Membership> chats;
    if (changedRooms) {
        // The other rooms are as the last look found them.
        chats = knownChats_;
        for (const QString &roomId : std::as_const(*changedRooms)) {
            const std::shared_ptr<Room> room = client_->getRoomById(roomId);
            if (room && isTelegramChat(*room)) {
                chats.insert(roomId, room->membership());
            } else {
                chats.remove(roomId);
            }
        }
    } else {
        for (const std::shared_ptr<Room> &room : client_->rooms) {
            if (isTelegramChat(*room)) {
                chats.insert(room->id(), room->membership());
            }
        }
    }
    if (chats == knownChats_) {
        return;
    }
    // The new map is in place before any signal, so a listener that causes another scan compares
    // with it. The loop below walks the local copy and is not disturbed.
    const QHash<QString, Membership> before = std::exchange(knownChats_, chats);
    if (!markArrivals) {
        emit changed();
        return;
    }
    // A chat that is new, or whose membership has just become join, arrives; one that was
    // joined already, or is not joined now, does not.
    bool marked = false;
    for (auto it = chats.cbegin(); it != chats.cend(); ++it) {
        const auto old = before.constFind(it.key());
        // From invite to join is an arrival; from join to join or from invite to leave is not. A
        // chat absent before is marked whatever its membership, so a fresh invite counts too.
        if (old != before.cend() && (*old == Membership::join || it.value() != Membership::join)) {
            continue;
        }
        markPendingJoin(it.key());
        marked = true;
    }
    // markPendingJoin() sends changed() itself, so it is sent here only when no chat was marked.
    if (!marked) {
        emit changed();
    }
}

TelegramBridgeMonitor::~TelegramBridgeMonitor() {
    // Not dispose(), which would queue a deleteLater() for an object already being destroyed.
    release();
}

void TelegramBridgeMonitor::dispose() {
    if (closed_) {
        return;
    }
    release();
    // The client's registry held it: out of there, and gone once the current event is over.
    if (client_ && parent() == client_.data()) {
        setParent(nullptr);
        deleteLater();
    }
    disconnect(this, &TelegramBridgeMonitor::changed, nullptr, nullptr);
}

// The part shared by dispose() and the destructor; closed_ makes a second call do nothing. It is
// set first, so that a poll resumed by the status closing below ends without setting a new timer.
void TelegramBridgeMonitor::release() {
    if (closed_) {
        return;
    }
    closed_ = true;
    cancelTimer();
    pendingLogins_.clear();
    pendingJoins_.clear();
    disconnect(whoamiConnection_);
    syncSubscription_.cancel();
    loginSubscription_.cancel();
    subFilter_.reset();
    if (status_) {
        status_->restart();
    }
}

void TelegramBridgeMonitor::setSubFilter(std::optional<BridgeRoomKind> kind) {
    subFilter_ = kind;
    emit changed();
}

QList<TelegramBridgeLogin> TelegramBridgeMonitor::logins() const {
    if (!client_) {
        return {};
    }
    // Read from the client's published answer, not from status_: the list is empty after a failed
    // refresh, and a monitor without a status still sees what another one published.
    const std::optional<TelegramBridgeWhoami> &whoami = PublishedWhoami::of(*client_).value();
    return whoami ? whoami->logins : QList<TelegramBridgeLogin>();
}

void TelegramBridgeMonitor::addListener() {
    // Only the first listener starts the polling; later ones share it.
    if (listeners_++ == 0) {
        runDetached(pollOnce());
    }
}

void TelegramBridgeMonitor::removeListener() {
    // The test for more than zero keeps a surplus call from making the count negative. A poll
    // already under way runs to its end but sets no new timer.
    if (listeners_ > 0 && --listeners_ == 0) {
        cancelTimer();
    }
}

void TelegramBridgeMonitor::cancelTimer() {
    timer_.reset();
    scheduled_.reset();
}

// One turn of the polling loop: ask, then set the timer for the next turn. polling_ keeps a second
// turn from running beside it, and dropping the timer first keeps an early poll from leaving two
// chains behind.
QCoro::Task<void> TelegramBridgeMonitor::pollOnce() {
    if (closed_ || listeners_ == 0 || !status_ || polling_ || !client_) {
        co_return;
    }
    cancelTimer();
    polling_ = true;
    const QPointer<TelegramBridgeMonitor> self(this);
    std::exception_ptr failure;
    try {
        co_await status_->refresh(true);
    } catch (...) {
        // Held back until polling_ is reset and the next turn is set, so one failure does not stop
        // the loop.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    polling_ = false;
    if (closed_) {
        co_return;
    }
    if (listeners_ > 0) {
        schedule();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void TelegramBridgeMonitor::schedule() {
    if (!client_) {
        return;
    }
    const std::chrono::milliseconds wait = hasPendingLogin() ? fastPoll : slowPoll;
    scheduled_ = wait;
    timer_ = client_->sharedClock()->callAfter(wait, [this] {
        // The timer that runs this is dropped later, not inside its own callback.
        retired_ = std::move(timer_);
        scheduled_.reset();
        runDetached(pollOnce());
    });
}

// Without arguments any login still syncing and any mark counts. A space limits the logins and
// link marks, roomIds limits the join marks; a link mark with an empty key was made without a
// known space and counts for every space.
bool TelegramBridgeMonitor::hasPendingLogin(const std::optional<QString> &spaceRoom,
                                            const std::optional<QSet<QString>> &roomIds) const {
    for (const TelegramBridgeLogin &login : logins()) {
        if (spaceRoom && login.spaceRoom != spaceRoom) {
            continue;
        }
        if (login.state == TelegramBridgeLoginState::connecting ||
            login.state == TelegramBridgeLoginState::backfilling) {
            return true;
        }
    }
    for (auto it = pendingLogins_.cbegin(); it != pendingLogins_.cend(); ++it) {
        if (it.key().isEmpty() || !spaceRoom || it.key() == *spaceRoom) {
            return true;
        }
    }
    for (auto it = pendingJoins_.cbegin(); it != pendingJoins_.cend(); ++it) {
        if (!roomIds || roomIds->contains(it.key())) {
            return true;
        }
    }
    return false;
}

void TelegramBridgeMonitor::markFreshlyLinked(const std::optional<QString> &spaceRoom) {
    if (!client_ || closed_) {
        return;
    }
    const QString key = spaceRoom.value_or(QString());
    // Marking the same key again replaces its timer, so the time starts anew.
    pendingLogins_.insert(key, client_->sharedClock()->callAfter(pendingMark, [this, key] {
        // Moving the handle to retired_ keeps the running callback alive, and the copied key stays
        // valid while take() removes the entry.
        retired_ = pendingLogins_.take(QString(key));
        emit changed();
    }));
    emit changed();
    // If a poll is already running this one returns at once, but the running one sees the mark and
    // chooses the fast wait.
    runDetached(pollOnce());
}

// Unlike markFreshlyLinked() this starts no poll; the mark counts when the next wait is chosen.
void TelegramBridgeMonitor::markPendingJoin(const QString &roomId) {
    if (!client_ || closed_) {
        return;
    }
    pendingJoins_.insert(roomId, client_->sharedClock()->callAfter(pendingMark, [this, roomId] {
        retired_ = pendingJoins_.take(QString(roomId));
        emit changed();
    }));
    emit changed();
}

} // namespace zv
