/*
 * Keeps the signed-in accounts, decides which one is active, and ties each account's event streams
 * to the hooks that do the work. start() picks the active account from the settings and registers
 * every client. From then on syncs, login changes, verification requests and notifications arrive
 * through subscriptions filed by stream and client name. A sign-out comes back as a login state
 * and ends in removeClient, which cancels those subscriptions, chooses the next account and
 * corrects the settings. Coroutines that wait look the account up again afterwards, since it may
 * have been removed meanwhile. The unread counts are worked out afresh from the rooms and
 * signalled only when they differ from the last ones shown.
 */
#include "app/clients_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "app/app_lock_suspended.h"
#include "app/display_name_dialog.h"
#include "app/free_memory_release.h"
#include "app/home_tab.h"
#include "app/interactive_auth.h"
#include "app/room_key_forwarding.h"
#include "app/run_with_loading_dialog.h"
#include "app/verification_dialog_state.h"
#include "client/client.h"
#include "client/client_encryption.h"
#include "client/timed_mute_watcher.h"
#include "client/uia_request.h"
#include "company/check_stale_rooms.h"
#include "company/client_factory.h"
#include "company/contacts/contacts_service.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "company/privacy/privacy_check.h"
#include "company/privacy/privacy_rules.h"
#include "company/service_messages/service_message_center.h"
#include "company/telegram/bridged_chat_notify_defaults.h"
#include "encryption/encryption.h"
#include "encryption/key_verification.h"
#include "room/room.h"
#include "services/l10n.h"
#include "services/settings_store.h"
#include "services/settings_store_values.h"

#include <QCoreApplication>
#include <QTimer>

namespace zv {

namespace {

// A room whose create event is not in its state counts as an ordinary room, not as a space.
bool isSpace(const Room &room) {
    const RoomEvent *create = room.stateEvent(eventType::roomCreate);
    return create && create->content().value(QStringLiteral("type")).toString() == roomType::space;
}

// Account data that makes onClientSync look at the crypto identity again. The two prefixes cover
// whole families of types, such as one event for each stored key; the other two names must match
// exactly.
bool startsCryptoIdentityCheck(const QString &type) {
    return type == QLatin1String("com.zavivari.escrow_retired") ||
           type.startsWith(QLatin1String("m.secret_storage.")) ||
           type.startsWith(QLatin1String("m.cross_signing.")) || type == secretName::megolmBackup;
}

// Runs a notification handler; its failure is logged and ends nothing.
QCoro::Task<void> runLogged(QCoro::Task<void> task, QString warning) {
    try {
        // The exception of a coroutine surfaces where it is awaited, so the await has to stand
        // inside the try. The task is a parameter and so lives in this coroutine's frame while it
        // runs detached.
        co_await std::move(task);
    } catch (...) {
        Logger::instance().warning(warning, std::current_exception());
    }
}

} // namespace

bool isSignedInClient(const Client &client) {
    return client.isLogged();
}

// Decides whether a room adds one to the unread count. It needs a notification, an unread mark or
// an open invitation, and must then pass each of the exclusions below.
bool isUnreadChat(Room &room, const ClientsControllerHooks &hooks) {
    // Every sync counts every room: the cheap test first, the rest only rule a room out.
    if (room.notificationCount() < 1 && !room.isMarkedUnread() &&
        room.membership() != Membership::invite) {
        return false;
    }
    // Rooms of the service's own are not chats the user could open and read, so they must not
    // raise the badge.
    if (room.isHiddenServiceRoom()) {
        return false;
    }
    // A direct chat without a last event is left out even when marked unread, unless it is a
    // favourite, is tagged as saved messages or is bridged.
    if (!room.lastEvent() && room.directChatPartnerId() && !room.isFavourite() &&
        !room.tags().contains(roomTag::savedMessages) && !hooks.isBridged(room)) {
        return false;
    }
    if (hooks.isHiddenByPrivacy(room) || isSpace(room)) {
        return false;
    }
    return true;
}

// Counts chats, not messages: joined rooms with 5, 0 and 1 notifications give 2, provided the
// second is not marked unread and none is ruled out.
int countUnreadChats(const Client &client, const ClientsControllerHooks &hooks) {
    int count = 0;
    for (const std::shared_ptr<Room> &room : client.rooms) {
        if (isUnreadChat(*room, hooks)) {
            ++count;
        }
    }
    return count;
}

// Without hooks given, hooks_ points at the controller's own defaultHooks_, so the rest of the
// class calls hooks without a null check.
ClientsController::ClientsController(std::shared_ptr<ClientList> clients, SettingsStore &store,
                                     ClientCreator createClient, std::shared_ptr<Clock> clock,
                                     ClientsControllerHooks *hooks, QObject *parent)
    : QObject(parent)
    , clients_(std::move(clients))
    , store_(store)
    , createClient_(std::move(createClient))
    , clock_(std::move(clock))
    , hooks_(hooks ? hooks : &defaultHooks_) {
    // A call starting or ending repeats the last lifecycle state, which sets each client's
    // presence again. Repeating it emits no second applicationResumed. When no state was reported
    // yet, the application is taken as active, and that first report does emit it.
    connect(this, &ClientsController::activeCallChanged, this, [this] {
        appLockSuspended().setValue(activeCall_.has_value());
        onAppLifecycleChanged(lifecycle_.value_or(Qt::ApplicationActive));
    });
}

ClientsController::~ClientsController() {
    *alive_ = false;
    // Ended in the destructor's body, while the other members still exist, so that no stream calls
    // a handler of a controller half taken apart.
    subscriptions_.clear();
    // The flag lives outside the controller. Left true by a call that was still running, it would
    // keep the app lock suspended after the controller is gone.
    appLockSuspended().setValue(false);
}

// Called once the hooks and the service messages are in place, as registering an account uses them
// at once. A stored name that belongs to no listed account falls back to the first in the list.
void ClientsController::start() {
    const QString stored = store_.getString(activeAccountKey).value_or(QString());
    std::shared_ptr<Client> active = clientByName(stored);
    if (!active && !clients_->isEmpty()) {
        active = clients_->first();
    }
    activeClient_ = active;
    // A signed-out account may be active, but it is not written, so it does not replace the stored
    // choice.
    if (active && isSignedInClient(*active)) {
        writeSetting(activeAccountKey, active->clientName());
    }
    // The loop runs over a copy, so a change to clients_ from a handler or hook cannot invalidate
    // its iterators.
    const ClientList clients = *clients_;
    for (const std::shared_ptr<Client> &client : clients) {
        registerClientSubscriptions(client->clientName());
    }
    // Each registration has updated the badge already; this call is for an empty list, where the
    // count must still be set to 0.
    updateUnreadBadge();
    emit activeClientChanged();
}

// Takes the listed accounts out of the services without disposing of them. Only a client made for
// a sign-in that was never finished is disposed of here.
QCoro::Task<void> ClientsController::dispose() {
    const ClientList clients = *clients_;
    for (const std::shared_ptr<Client> &client : clients) {
        if (serviceMessages_) {
            serviceMessages_->detachClient(*client);
        }
        hooks().removeServiceMessageClient(*client);
        hooks().disposeKeyEscrow(*client);
        hooks().forgetCryptoAccountKey(*client);
    }
    // Ended before the first wait below, so no handler runs while the pending client is being
    // disposed of.
    subscriptions_.clear();
    // The member is emptied before the wait, so a second call that comes in meanwhile finds
    // nothing and does not dispose of the client twice.
    if (std::shared_ptr<Client> pending = std::exchange(pendingClient_, nullptr)) {
        co_await pending->dispose();
    }
    appLockSuspended().setValue(false);
}

// Tries the remembered account, then the first in the list, then the last one removed.
// activeClient_ is a weak pointer and may also name a client no longer listed, hence both tests.
// Null is possible only with an empty list and no account removed so far.
std::shared_ptr<Client> ClientsController::activeClient() const {
    std::shared_ptr<Client> remembered = activeClient_.lock();
    if (remembered && clients_->contains(remembered)) {
        return remembered;
    }
    if (!clients_->isEmpty()) {
        return clients_->first();
    }
    // Set by removeClient when the last account goes, so pages still on the screen keep a client
    // to read from until the route changes.
    return fallbackClient_;
}

QString ClientsController::activeClientName() const {
    const std::shared_ptr<Client> client = activeClient();
    return client ? client->clientName() : QString();
}

QStringList ClientsController::clientNames() const {
    QStringList names;
    for (const std::shared_ptr<Client> &client : *clients_) {
        names.append(client->clientName());
    }
    return names;
}

// Ignores null, a client outside the list and the one already remembered, so those cases write no
// setting and emit no signal.
void ClientsController::setActiveClient(const std::shared_ptr<Client> &client) {
    // The comparison is with the remembered client, not with activeClient(). Choosing the first
    // account while nothing is remembered therefore still stores the choice and tells the views.
    if (!client || !clients_->contains(client) || activeClient_.lock() == client) {
        return;
    }
    activeClient_ = client;
    writeSetting(activeAccountKey, client->clientName());
    rebuild();
}

void ClientsController::setActiveClientByName(const QString &name) {
    // An unknown name gives null, which setActiveClient ignores.
    setActiveClient(clientByName(name));
}

std::shared_ptr<Client> ClientsController::clientByName(const QString &name) const {
    for (const std::shared_ptr<Client> &client : *clients_) {
        if (client->clientName() == name) {
            return client;
        }
    }
    return nullptr;
}

// While this is false, showMessageBar drops its texts and startNotifications stops before it
// attaches its handlers.
void ClientsController::setShown(bool shown) {
    if (shown_ != shown) {
        shown_ = shown;
        emit shownChanged();
    }
}

// Also called when the active account stays the same, as after the removal of another one.
// Handlers of the signal must put up with it coming twice.
void ClientsController::rebuild() {
    emit activeClientChanged();
    // Pages built between the change and the next frame see the new account too.
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, this, [this, alive] {
        if (alive.lock()) {
            emit activeClientChanged();
        }
    });
}

// The type held by the value picks the store's setter: an int and a string list keep their types,
// and everything else is stored as its string form. No value removes the key. The write is not
// awaited, so a failure on disk does not reach the caller.
void ClientsController::writeSetting(QString key, std::optional<QVariant> value) {
    // The store changes in memory at once; the disk follows on its own thread.
    if (!value) {
        runDetached(store_.remove(std::move(key)));
    } else if (value->typeId() == QMetaType::Int) {
        runDetached(store_.setInt(std::move(key), value->toInt()));
    } else if (value->typeId() == QMetaType::QStringList) {
        runDetached(store_.setStringList(std::move(key), value->toStringList()));
    } else {
        runDetached(store_.setString(std::move(key), value->toString()));
    }
}

// Returns a new list that shares ownership and keeps the order of clients_. Callers may loop over
// it while accounts come and go, and removeClient uses the order to find the next account.
QList<std::shared_ptr<Client>> ClientsController::signedInClients() const {
    QList<std::shared_ptr<Client>> signedIn;
    for (const std::shared_ptr<Client> &client : *clients_) {
        if (isSignedInClient(*client)) {
            signedIn.append(client);
        }
    }
    return signedIn;
}

bool ClientsController::anyClientSignedIn() const {
    return !signedInClients().isEmpty();
}

// Finds the owning pointer for a bare one by its address; null when the client is not in the list.
std::shared_ptr<Client> ClientsController::sharedClient(const Client *client) const {
    for (const std::shared_ptr<Client> &candidate : *clients_) {
        if (candidate.get() == client) {
            return candidate;
        }
    }
    return nullptr;
}

// Gives the client a sign-in should run on: the active account when it is signed out, else a
// pending one that stays out of the list until addClient takes it in. Throws once
// maxSignedInClients accounts are signed in; signed-out ones do not count.
QCoro::Task<std::shared_ptr<Client>> ClientsController::loginClient() {
    if (signedInClients().size() >= maxSignedInClients) {
        throw AccountLimitReachedException();
    }
    const std::shared_ptr<Client> active = activeClient();
    // With an empty list activeClient() may return the fallback, an account already removed. The
    // first test keeps a new sign-in from reusing it.
    if (!clients_->isEmpty() && active && !isSignedInClient(*active)) {
        co_return active;
    }
    if (!pendingClient_) {
        // Names the client after the application and the clock in microseconds: at 1700000000000
        // ms an application called "app" gives "app-1700000000000000". Subscriptions and settings
        // are filed under this name, so it has to differ from those of the other accounts.
        const QString name = QCoreApplication::applicationName() + QLatin1Char('-') +
                             QString::number(clock_->nowMs() * 1000);
        std::shared_ptr<Client> created = co_await createClient_(name);
        // Two sign-ins asking at once share the first one made.
        if (!pendingClient_) {
            pendingClient_ = std::move(created);
        } else {
            // The other sign-in filled pendingClient_ during the wait. Its client is used, and the
            // one made here is disposed of rather than left open.
            co_await created->dispose();
        }
    }
    // A copy: GCC 12 moves from a member named in co_return.
    std::shared_ptr<Client> pending = pendingClient_;
    co_return pending;
}

void ClientsController::goToRoute(const QString &path) {
    // Without a router the request is dropped.
    if (router_) {
        router_->go(path);
    }
}

// Lets a sign-out count as done when the client is signed out locally even though the server call
// failed, for instance without a network. The callers can then go on to remove the account.
QCoro::Task<void> ClientsController::logoutKeepingLocalSignOut(Client &client, QString warning) {
    try {
        co_await client.logout();
    } catch (...) {
        // Still logged in means that nothing was signed out, so the caller gets the exception and
        // does not go on to remove a live account.
        if (client.isLogged()) {
            throw;
        }
        Logger::instance().warning(warning, std::current_exception());
    }
}

// Takes in a client after its sign-in and returns the one that stands for the account from now on.
// That is the given client, or one already signed in with the same user id; the given one is then
// logged out and disposed of.
QCoro::Task<std::shared_ptr<Client>> ClientsController::addClient(std::shared_ptr<Client> client) {
    std::shared_ptr<Client> duplicate;
    // A listed client that signed in again is not its own duplicate, hence the first test. A
    // missing user id matches nothing.
    for (const std::shared_ptr<Client> &other : *clients_) {
        if (other != client && isSignedInClient(*other) && other->userID() &&
            other->userID() == client->userID()) {
            duplicate = other;
            break;
        }
    }
    // The pending client is used up on either path below, so the next loginClient makes a new one.
    // The parameter still holds this one.
    pendingClient_.reset();

    if (!duplicate) {
        if (!clients_->contains(client)) {
            clients_->append(client);
        }
        QStringList stored =
            store_.getStringList(settings_keys::storedClients).value_or(QStringList());
        if (!stored.contains(client->clientName())) {
            stored.append(client->clientName());
            writeSetting(settings_keys::storedClients, stored);
        }
        // Comes before registerClientSubscriptions, which attaches any client it finds unattached
        // but without a time. The other way round, the moment of this sign-in would be lost.
        if (serviceMessages_) {
            serviceMessages_->attachClient(*client, clock_->now());
        }
        hooks().addServiceMessageClient(*client, clock_->now());
        registerClientSubscriptions(client->clientName());
        emit clientsChanged();
        // The client may be the remembered one already, as when a signed-out active account signs
        // in again. Forgetting it first makes setActiveClient go through, so the setting is
        // written and the views are told.
        activeClient_.reset();
        setActiveClient(client);
        co_return client;
    }

    // Nothing below runs if this throws: the client is then still logged in and is left as it is.
    co_await logoutKeepingLocalSignOut(
        *client, QStringLiteral("Discarded duplicate sign-in; server logout failed"));
    // Asked only after the wait, as the list may have changed: a listed client's loggedOut handler
    // may have taken it out through removeClient.
    if (clients_->contains(client)) {
        // A disposed client must not stay where pages find it.
        cancelClientSubscriptions(client->clientName());
        // Must follow cancelClientSubscriptions, which finds the client by its name in the list
        // and could not detach it from the services afterwards.
        clients_->removeAll(client);
        emit clientsChanged();
    }
    co_await client->dispose();
    setActiveClient(duplicate);
    co_return duplicate;
}

// Takes an account out of the list, the services and the settings, then moves the user on if it
// was the active one. It does not sign out; the callers see to that first.
QCoro::Task<void> ClientsController::removeClient(std::shared_ptr<Client> client,
                                                  AppRouter *router) {
    // A sign-out can lead here twice, from logoutActiveClient and from the loggedOut handler. The
    // second call finds the client gone and does nothing.
    if (!client || !clients_->contains(client)) {
        co_return;
    }
    // The active client, the position and the name are noted before the list changes, as the steps
    // below depend on how things stood before.
    const std::shared_ptr<Client> active = activeClient();
    const qsizetype position = clients_->indexOf(client);
    const QString name = client->clientName();

    // Comes before the client leaves the list, since it looks the client up there by name.
    cancelClientSubscriptions(name);
    hooks().removeClientRings(*client);
    clients_->removeAll(client);
    emit clientsChanged();
    updateUnreadBadge();

    const QList<std::shared_ptr<Client>> remaining = signedInClients();
    QPointer<AppRouter> navigator = router ? router : router_.data();
    std::optional<QString> destination;
    if (remaining.isEmpty()) {
        // Keeps the removed client alive and within reach of activeClient(), so pages not yet
        // closed do not meet a null account.
        fallbackClient_ = client;
        activeClient_.reset();
        rebuild();
        destination = QStringLiteral("/home");
    } else if (client == active) {
        activeClient_.reset();
        // The account that moves up into the gap becomes active, or the first one after the end.
        // With A, B and C, removing B at position 1 leaves two and 1 % 2 picks C; removing C at
        // position 2 gives 0 and picks A.
        setActiveClient(remaining.at(position % remaining.size()));
        destination = QStringLiteral("/rooms");
    } else {
        // The active account and the page stay as they are; only the views need to look at the
        // shorter list.
        rebuild();
    }

    QStringList stored = store_.getStringList(settings_keys::storedClients).value_or(QStringList());
    stored.removeAll(name);
    writeSetting(settings_keys::storedClients, stored);
    // This stays removed, because updateUnreadBadge writes counts only for accounts still in the
    // list.
    writeSetting(unreadKeyPrefix + name, std::nullopt);
    if (remaining.isEmpty()) {
        // With accounts left the key needs no clearing: setActiveClient has written the new name,
        // or the active account did not change.
        writeSetting(activeAccountKey, std::nullopt);
    }
    if (client->onSessionClear.latest() == SessionClearReason::softLogoutRefreshFailed) {
        // The user did not sign out: the server would not renew the session. Say so, also
        // on the sign-in page that follows when no other account is left.
        showMessageBar(qtTrId("sessionEndedSignInAgain"), sessionEndedMessageMs);
    } else if (!remaining.isEmpty() && shown_) {
        showMessageBar(qtTrId("signedOut"), signedOutMessageMs);
    }
    // There is no destination when an account other than the active one was removed, so the user
    // stays on the current page.
    if (destination && navigator) {
        co_await navigator->goTo(*destination);
    }
}

QCoro::Task<void> ClientsController::logoutActiveClient(AppRouter *router) {
    const std::shared_ptr<Client> client = activeClient();
    if (!client) {
        co_return;
    }
    // The router may be destroyed while the sign-out waits for the server. The pointer is null
    // then, and removeClient falls back to the controller's own router.
    QPointer<AppRouter> navigator = router;
    co_await logoutKeepingLocalSignOut(*client,
                                       QStringLiteral("Signed out locally; server logout failed"));
    // The loggedOut handler may have removed the client during the wait, in which case this call
    // returns at once.
    co_await removeClient(client, navigator.data());
}

// Only signs out; the accounts leave the list through their loggedOut handlers. Those may shorten
// clients_ during a wait, so the loop runs over a copy.
QCoro::Task<void> ClientsController::signOutAllClients() {
    const ClientList clients = *clients_;
    for (const std::shared_ptr<Client> &client : clients) {
        if (isSignedInClient(*client)) {
            co_await logoutKeepingLocalSignOut(
                *client, QStringLiteral("Signed out locally; server logout failed"));
        }
    }
}

bool ClientsController::hasSubscription(Stream stream, const QString &name) const {
    const auto it = subscriptions_.find(stream);
    return it != subscriptions_.end() && it->second.contains(name);
}

void ClientsController::keepSubscription(Stream stream, const QString &name,
                                         Subscription subscription) {
    // emplace leaves an entry that is already there untouched. Callers therefore ask
    // hasSubscription first, or drop the old subscription.
    subscriptions_[stream].emplace(name, std::move(subscription));
}

void ClientsController::dropSubscription(Stream stream, const QString &name) {
    const auto it = subscriptions_.find(stream);
    if (it != subscriptions_.end()) {
        it->second.erase(name);
    }
}

// Ties one account to the services and hooks. It may run again for the same name: every stream is
// guarded by hasSubscription, so no event is handled twice. The calls outside those guards run at
// each registration.
void ClientsController::registerClientSubscriptions(const QString &name) {
    const std::shared_ptr<Client> client = clientByName(name);
    if (!client) {
        Logger::instance().warning(
            QStringLiteral("Attempted to register subscriptions for non-existing client ") + name);
        return;
    }
    // The handlers hold the client weakly. A shared pointer kept in a handler of the client's own
    // stream would form a cycle and keep a removed account alive.
    std::weak_ptr<Client> weak = client;
    if (serviceMessages_ && !serviceMessages_->isAttached(*client)) {
        serviceMessages_->attachClient(*client);
    }
    hooks().addServiceMessageClient(*client, std::nullopt);
    if (!hasSubscription(Stream::privacyNotes, name)) {
        keepSubscription(Stream::privacyNotes, name,
                         client->onTimelineEvent.listen(this, [this, weak](const Event &event) {
                             if (auto c = weak.lock()) {
                                 hooks().notePrivacyMessageSent(*c, event);
                             }
                         }));
    }
    if (!hasSubscription(Stream::bridgedDefaults, name)) {
        keepSubscription(Stream::bridgedDefaults, name,
                         client->onSync.listen(this, [this, weak](const SyncUpdate &update) {
                             auto c = weak.lock();
                             if (!c) {
                                 return;
                             }
                             // While the stored rooms still load, any answer may find more.
                             const std::shared_ptr<SharedOperation> loads = c->startupLoads();
                             if (loads && !loads->done()) {
                                 hooks().checkBridgedDefaults(*c, nullptr);
                             } else if (BridgedChatNotifyDefaults::concerns(update)) {
                                 hooks().checkBridgedDefaults(*c, &update);
                             }
                         }));
        // The subscription only reacts to syncs still to come, so the rooms known already get
        // their look here.
        hooks().checkBridgedDefaults(*client, nullptr);
        // The rooms the store still loads get their look once they are all in.
        if (const std::shared_ptr<SharedOperation> loads = client->startupLoads();
            loads && !loads->done()) {
            // The lambda captures nothing and takes its values as parameters. Parameters are
            // copied into the coroutine's frame, whereas captures would go with the temporary
            // lambda at the end of this statement, while the coroutine still waits.
            runDetached([](QPointer<ClientsController> self, std::weak_ptr<Client> weak,
                           std::shared_ptr<SharedOperation> loads) -> QCoro::Task<void> {
                // A failed load ends the wait too; whatever rooms did come in still get their
                // look.
                try {
                    co_await loads->wait();
                } catch (...) {
                }
                if (auto c = weak.lock(); self && c) {
                    self->hooks().checkBridgedDefaults(*c, nullptr);
                }
            }(QPointer<ClientsController>(this), weak, loads));
        }
    }
    // Ended timed mutes are lifted by whichever device runs when they end.
    if (!hasSubscription(Stream::timedMute, name)) {
        keepSubscription(Stream::timedMute, name,
                         client->onSync.listen(this, [weak](const SyncUpdate &update) {
                             if (auto c = weak.lock()) {
                                 TimedMuteWatcher::of(*c).onSync(update);
                             }
                         }));
        // Run once now, as the handler above does nothing until the next sync arrives.
        runDetached(TimedMuteWatcher::of(*client).refresh());
    }
    if (!hasSubscription(Stream::sync, name)) {
        keepSubscription(Stream::sync, name,
                         client->onSync.listen(this, [this, weak](const SyncUpdate &update) {
                             if (auto c = weak.lock()) {
                                 onClientSync(*c, update);
                             }
                         }));
    }
    // A colleague's "contacts changed" ping makes the contacts service pick up at once.
    if (!hasSubscription(Stream::contacts, name)) {
        keepSubscription(Stream::contacts, name, ContactsService::of(*client).listen());
    }
    // Hands over the last events of the rooms already loaded; onClientSync does the same after
    // each sync.
    for (const std::shared_ptr<Room> &room : client->rooms) {
        if (room->lastEvent()) {
            hooks().notePrivacyMessageSent(*client, *room->lastEvent());
        }
    }
    // Keyed by the client's address, so the clean-up starts once per client however often it is
    // registered. cancelClientSubscriptions erases the entry, as a later client could be given the
    // same address.
    if (!startupCleanUps_.contains(client.get())) {
        startupCleanUps_[client.get()] = true;
        runDetached(hooks().clearStaleCallMemberships(*client));
    }
    updateUnreadBadge();
    hooks().registerKeyEscrow(*client);
    hooks().ensureCryptoIdentity(*client);
    if (!hasSubscription(Stream::interactiveAuth, name)) {
        keepSubscription(Stream::interactiveAuth, name,
                         client->onUiaRequest.listen(
                             this, [this, weak, name](const std::shared_ptr<UiaRequest> &request) {
                                 auto c = weak.lock();
                                 // The identity set-up answers its own prompts.
                                 if (!c || !interactiveAuth_ ||
                                     pageHandledInteractiveAuth_.contains(name) ||
                                     isUnderIdentityCreation(*c)) {
                                     return;
                                 }
                                 // Answered as the account that raised it, whichever account is
                                 // active.
                                 runDetached(handleInteractiveAuth(*interactiveAuth_, c, request));
                             }));
    }
    // The cast gives null for a client without encryption or with another implementation of it;
    // such an account gets no subscription here.
    if (auto *encryption = dynamic_cast<Encryption *>(client->encryption());
        encryption && !hasSubscription(Stream::roomKeyRequests, name)) {
        keepSubscription(Stream::roomKeyRequests, name,
                         encryption->roomKeyRequests().onRoomKeyRequest.listen(
                             this, [this, weak](const RoomKeyRequest &request) {
                                 auto c = weak.lock();
                                 // Looked up again for each request instead of captured, so the
                                 // handler holds no pointer that could outlast the client's
                                 // encryption.
                                 auto *e =
                                     c ? dynamic_cast<Encryption *>(c->encryption()) : nullptr;
                                 if (e) {
                                     // The same account signed in twice here: its other session may
                                     // read what this one reads.
                                     runDetached(answerRoomKeyRequest(*e, request, *clients_));
                                 }
                             }));
    }
    if (!hasSubscription(Stream::keyVerification, name)) {
        keepSubscription(Stream::keyVerification, name,
                         client->onKeyVerificationRequest.listen(
                             this, [this, weak](const std::shared_ptr<KeyVerification> &request) {
                                 if (auto c = weak.lock()) {
                                     onIncomingVerification(*c, request);
                                 }
                             }));
    }
    if (!hasSubscription(Stream::loginState, name)) {
        keepSubscription(Stream::loginState, name,
                         client->onLoginState.listen(this, [this, weak](const LoginState &state) {
                             auto c = weak.lock();
                             if (!c) {
                                 return;
                             }
                             // An account can be registered before it is signed in, so both steps
                             // are repeated when the login comes. States other than these two
                             // change nothing here.
                             if (state == LoginState::loggedIn) {
                                 hooks().registerKeyEscrow(*c);
                                 hooks().ensureCryptoIdentity(*c);
                             } else if (state == LoginState::loggedOut) {
                                 runDetached(onSignedOut(c));
                             }
                         }));
    }
    // One set-up serves all accounts and starts with the first one registered. It has to begin
    // before the first sync below can call startNotifications, which waits for it.
    if (!notificationSetUpStarted_) {
        notificationSetUpStarted_ = true;
        notificationSetUp_ = SharedOperation::start(hooks().initDesktopNotifications());
    }
    if (!hasSubscription(Stream::staleRooms, name)) {
        // Runs once per registration: the handler ends its own subscription on the first sync,
        // then starts the check.
        keepSubscription(Stream::staleRooms, name,
                         client->onSync.listen(this, [this, name, weak](const SyncUpdate &) {
                             if (hasSubscription(Stream::staleRooms, name)) {
                                 dropSubscription(Stream::staleRooms, name);
                                 runDetached(checkStaleRoomsOf(weak));
                             }
                         }));
    }
    // An initial sync's answer (the whole account) is freed once it is stored; the allocator
    // keeps such memory resident where other threads' blocks lie among it, so it is handed back
    // then.
    if (!hasSubscription(Stream::initialSyncs, name)) {
        // Both calls of the handler, at the start and at the end of a sync, share this flag. It is
        // made per account, so accounts syncing at the same time do not mix.
        auto initial = std::make_shared<bool>(false);
        keepSubscription(
            Stream::initialSyncs, name,
            client->onSyncStatus.listen(this, [weak, initial](const SyncStatusUpdate &update) {
                const std::shared_ptr<Client> c = weak.lock();
                if (!c) {
                    return;
                }
                // No batch token when the processing starts means that no sync was stored before,
                // so this is the initial one. It is noted now because the token may be set by the
                // time the sync has finished.
                if (update.status == SyncStatus::processing) {
                    *initial = !c->prevBatch();
                } else if (update.status == SyncStatus::finished && *initial) {
                    *initial = false;
                    releaseFreeMemorySoon();
                }
            }));
    }
    if (!hasSubscription(Stream::firstSync, name)) {
        keepSubscription(Stream::firstSync, name,
                         client->onSync.listen(this, [this, name](const SyncUpdate &) {
                             // startNotifications drops this subscription as its first act, so a
                             // further sync finds it gone and starts no second run.
                             if (hasSubscription(Stream::firstSync, name)) {
                                 runDetached(startNotifications(name));
                             }
                         }));
    }
}

// Hands the check three functions that hold the client weakly, so a check still running does not
// keep a removed account alive.
QCoro::Task<void> ClientsController::checkStaleRoomsOf(std::weak_ptr<Client> client) {
    std::function<QCoro::Task<void>()> clearCache = [client]() -> QCoro::Task<void> {
        if (const std::shared_ptr<Client> c = client.lock()) {
            co_await c->clearCache();
        }
    };
    std::function<QStringList()> joinedRoomIds = [client] {
        QStringList ids;
        if (const std::shared_ptr<Client> c = client.lock()) {
            for (const std::shared_ptr<Room> &room : c->rooms) {
                if (room->membership() == Membership::join) {
                    ids.append(room->id());
                }
            }
        }
        return ids;
    };
    std::function<QCoro::Task<QStringList>()> serverJoinedRooms =
        [client]() -> QCoro::Task<QStringList> {
        const std::shared_ptr<Client> c = client.lock();
        if (!c) {
            // An empty list would read as the server's answer that the account is in no room at
            // all. The exception keeps an account that is gone apart from that.
            throw Exception(QStringLiteral("The account is gone"));
        }
        co_return co_await c->getJoinedRooms();
    };
    // The settings adapter and the clock are locals of this coroutine, so they last until the
    // awaited check has finished, even if the controller goes first.
    SettingsStoreValues settings(store_);
    const std::shared_ptr<Clock> clock = clock_;
    co_await checkStaleRooms(std::move(clearCache), std::move(joinedRoomIds),
                             std::move(serverJoinedRooms), settings, *clock);
}

// Runs after an account's first sync: waits for the shared set-up, then starts the client's
// services and attaches the handlers that show notifications. The name is taken by value, since
// the subscription it came from is dropped here.
QCoro::Task<void> ClientsController::startNotifications(QString name) {
    // Expires with the controller and is tested after the wait, before any member is touched.
    std::weak_ptr<bool> alive = alive_;
    // Dropped before the wait; otherwise each sync that arrives meanwhile would start another run.
    dropSubscription(Stream::firstSync, name);
    if (notificationSetUp_) {
        // A copy of its own keeps the operation alive through the wait, even if the controller is
        // destroyed. A failed set-up is logged, and the services below start all the same.
        std::shared_ptr<SharedOperation> setUp = notificationSetUp_;
        try {
            co_await setUp->wait();
        } catch (...) {
            Logger::instance().warning(QStringLiteral("Unable to set up notifications"),
                                       std::current_exception());
        }
    }
    if (!alive.lock()) {
        co_return;
    }
    // Looked up only after the wait, as the account may have been removed or signed out by then.
    const std::shared_ptr<Client> client = clientByName(name);
    if (!shown_ || !client || !isSignedInClient(*client)) {
        co_return;
    }
    hooks().startClientServices(*client);
    hooks().applyNotificationDefaults(*client);
    std::weak_ptr<Client> weak = client;
    if (!hasSubscription(Stream::notificationEvents, name)) {
        keepSubscription(Stream::notificationEvents, name,
                         client->onNotification.listen(this, [this, weak](const Event &event) {
                             if (auto c = weak.lock()) {
                                 runDetached(
                                     runLogged(hooks().showEventNotification(*c, event),
                                               QStringLiteral("Unable to show notification")));
                             }
                         }));
    }
    // Rings are picked from the timeline events and not from onNotification, and only while the
    // hook calls the ring active; an old call found in the timeline does not ring.
    if (!hasSubscription(Stream::rings, name)) {
        keepSubscription(Stream::rings, name,
                         client->onTimelineEvent.listen(this, [this, weak](const Event &event) {
                             auto c = weak.lock();
                             if (c && hooks().isActiveIncomingRing(event)) {
                                 runDetached(runLogged(hooks().showEventNotification(*c, event),
                                                       QStringLiteral("Unable to ring")));
                             }
                         }));
    }
    if (!hasSubscription(Stream::reactions, name)) {
        keepSubscription(Stream::reactions, name,
                         client->onTimelineEvent.listen(this, [this, weak](const Event &event) {
                             auto c = weak.lock();
                             if (c && event.type == eventType::reaction) {
                                 runDetached(
                                     runLogged(hooks().showReactionNotification(*c, event),
                                               QStringLiteral("Unable to show notification")));
                             }
                         }));
    }
}

// Does what every sync of an account calls for. The account data is read through first and acted
// on afterwards, so three m.cross_signing events in one sync lead to one identity check, not
// three.
void ClientsController::onClientSync(Client &client, const SyncUpdate &update) {
    bool identityCheck = false;
    bool pushRulesChanged = false;
    for (const BasicEvent &event : update.accountData.value_or(QList<BasicEvent>())) {
        identityCheck = identityCheck || startsCryptoIdentityCheck(event.type);
        pushRulesChanged = pushRulesChanged || event.type == QLatin1String("m.push_rules");
    }
    if (pushRulesChanged && isSignedInClient(client)) {
        hooks().applyNotificationDefaults(client);
    }
    if (identityCheck) {
        hooks().ensureCryptoIdentity(client);
    }
    for (const std::shared_ptr<Room> &room : client.rooms) {
        if (room->lastEvent()) {
            hooks().notePrivacyMessageSent(client, *room->lastEvent());
        }
    }
    updateUnreadBadge();
    if (update.rooms && update.rooms->join) {
        for (auto it = update.rooms->join->cbegin(); it != update.rooms->join->cend(); ++it) {
            const std::shared_ptr<Room> room = client.getRoomById(it.key());
            // A room the client does not know or an update without timeline events has no call
            // events to hand over; the other rooms still get their turn.
            if (!room || !it->timeline || !it->timeline->events) {
                continue;
            }
            for (const MatrixEvent &event : *it->timeline->events) {
                hooks().onCallEvent(client, Event::fromMatrixEvent(event, room.get()));
            }
        }
    }
    // Comes after the loop above, so the rings are reviewed with this sync's call events already
    // handed over.
    hooks().reviewRings(client);
    hooks().clearReadChatNotifications(client);
}

QCoro::Task<void> ClientsController::onSignedOut(std::shared_ptr<Client> client) {
    // Both hooks need the client, which the last line moves away, so they come first. The shared
    // pointer keeps the client alive until the removal is done.
    hooks().disposeKeyEscrow(*client);
    hooks().forgetCryptoAccountKey(*client);
    co_await removeClient(std::move(client));
}

// Call this while the client is still listed: it is looked up by name, and once it is gone only
// the subscriptions would be dropped, with the services left attached.
void ClientsController::cancelClientSubscriptions(const QString &name) {
    if (const std::shared_ptr<Client> client = clientByName(name)) {
        if (serviceMessages_) {
            serviceMessages_->detachClient(*client);
        }
        hooks().removeServiceMessageClient(*client);
        hooks().disposeKeyEscrow(*client);
        startupCleanUps_.erase(client.get());
    }
    for (auto &[stream, entries] : subscriptions_) {
        entries.erase(name);
    }
}

// Counts every signed-in account, stores each count under its own key and passes the sum on:
// accounts with 3 and 2 unread chats give a badge of 5. Signed-out accounts are left out and their
// stored counts stay untouched.
void ClientsController::updateUnreadBadge() {
    int total = 0;
    UnreadCounts counts;
    for (const std::shared_ptr<Client> &client : signedInClients()) {
        const int count = countUnreadChats(*client, hooks());
        const QString key = unreadKeyPrefix + client->clientName();
        // Every sync lands here; the settings file is written only when the count moved.
        if (store_.getInt(key) != count) {
            writeSetting(key, count);
        }
        counts.perClient.append({client->clientName(), count});
        total += count;
    }
    const std::shared_ptr<Client> active = activeClient();
    // The active account's name is part of the comparison below, so a change of account with equal
    // numbers also emits the signal.
    counts.active = active ? active->clientName() : QString();
    hooks().setUnreadCount(total);
    unreadCount_ = total;
    // The badges, the account switcher's rows and their bindings count again on the signal.
    if (counts != shownUnread_) {
        shownUnread_ = std::move(counts);
        emit unreadCountChanged();
    }
}

QString ClientsController::activeAccountName() const {
    const std::shared_ptr<Client> client = activeClient();
    if (!client || !client->userID()) {
        return {};
    }
    // The local part of the Matrix id, that is, the text between '@' and ':'. An id that cannot be
    // split is shown whole.
    return matrixIdLocalpart(*client->userID()).value_or(*client->userID());
}

QString ClientsController::unreadText(int count) const {
    return formatUnreadCount(count);
}

// Counted afresh from the rooms, not taken from the last badge update. The active account is
// counted even when signed out, while otherAccountsUnreadCount goes over signed-in accounts only.
int ClientsController::activeUnreadCount() const {
    const std::shared_ptr<Client> active = activeClient();
    return active ? countUnreadChats(*active, hooks()) : 0;
}

int ClientsController::otherAccountsUnreadCount() const {
    const std::shared_ptr<Client> active = activeClient();
    int count = 0;
    for (const std::shared_ptr<Client> &client : signedInClients()) {
        if (client != active) {
            count += countUnreadChats(*client, hooks());
        }
    }
    return count;
}

void ClientsController::onSignedIn(std::shared_ptr<Client> client, QString userId) {
    // Without a host for the dialog the user is not asked for a name. The prompt runs detached, so
    // the sign-in does not wait for the answer.
    if (displayNameDialogs_) {
        runDetached(promptDisplayNameAfterSignIn(*displayNameDialogs_, std::move(client),
                                                 std::move(userId)));
    }
}

// While a page handles its account's prompts, the handler in registerClientSubscriptions leaves
// them alone. The page has to switch this off again, or later prompts of that account stay without
// an answer from here.
void ClientsController::setPageHandlesInteractiveAuth(const QString &clientName, bool handles) {
    if (handles) {
        pageHandledInteractiveAuth_.insert(clientName);
    } else {
        pageHandledInteractiveAuth_.remove(clientName);
    }
}

// Tells the clients whether the application is in the foreground. A repeated active state runs the
// work for each client again but emits applicationResumed only on a change. The first report
// counts as a change, as lifecycle_ is empty before it.
void ClientsController::onAppLifecycleChanged(Qt::ApplicationState state) {
    const bool cameBack = state == Qt::ApplicationActive && lifecycle_ != state;
    lifecycle_ = state;
    const bool resumed = state == Qt::ApplicationActive;
    for (const std::shared_ptr<Client> &client : *clients_) {
        // A client without a batch token has not finished a sync yet, so there is nothing to
        // resume.
        if (resumed && isSignedInClient(*client) && client->prevBatch()) {
            hooks().onResumed(*client);
        }
        // No value in the foreground takes back the "unavailable" set when the application left
        // it.
        client->setPresenceToAnnounce(resumed ? std::nullopt
                                              : std::optional(PresenceType::unavailable));
    }
    if (cameBack) {
        emit applicationResumed();
    }
}

void ClientsController::showMessageBar(const QString &text, int durationMs) {
    if (shown_) {
        emit messageBarShown(text, durationMs);
    }
}

// Does nothing for the room already set. An empty value means the call has ended, and the
// constructor's handler then lifts the suspension of the app lock.
void ClientsController::setActiveCall(std::optional<QString> roomId) {
    if (activeCall_ != roomId) {
        activeCall_ = std::move(roomId);
        emit activeCallChanged();
    }
}

// Unlike setActiveCall it emits even for the room already active, and the counter goes up each
// time, so a second request for the same call can be told from the first.
void ClientsController::openCallPage(const QString &roomId) {
    ++callRequestCounter_;
    // Set before activeCallChanged goes out, so its handlers already find the call in full screen.
    setCallDisplayPosition(CallDisplayPosition::fullScreen);
    activeCall_ = roomId;
    emit activeCallChanged();
}

void ClientsController::setCallDisplayPosition(CallDisplayPosition position) {
    if (callDisplayPosition_ != position) {
        callDisplayPosition_ = position;
        emit callDisplayPositionChanged();
    }
}

// A missing or unknown account name falls back to the active account. The answer is false when
// there is no account or it does not know the room.
QCoro::Task<bool> ClientsController::isHiddenServiceRoom(std::optional<QString> clientName,
                                                         QString roomId) {
    std::shared_ptr<Client> client = clientName ? clientByName(*clientName) : nullptr;
    if (!client) {
        client = activeClient();
    }
    if (!client) {
        co_return false;
    }
    const std::shared_ptr<Room> room = client->getRoomById(roomId);
    co_return room && room->isHiddenServiceRoom();
}

// Tells whether the partner is in a call of this room on at least one device. A device that left
// keeps its state event with empty content, so one emptied and one filled event from the partner
// still give true.
bool isPartnerCallMembership(const Room &room, const QString &partnerId) {
    const auto memberships = room.states().value(eventType::callMember);
    for (auto it = memberships.cbegin(); it != memberships.cend(); ++it) {
        const Event *event = it->full();
        if (event && event->sender == partnerId && !event->content.isEmpty()) {
            return true;
        }
    }
    return false;
}

// Answers a request by itself when the rules say cancel and otherwise passes it to the window.
// Without a user id or a device id of its own, the account cannot tell its other devices apart,
// and the request is left alone.
void ClientsController::onIncomingVerification(Client &client,
                                               const std::shared_ptr<KeyVerification> &request) {
    if (!client.userID() || !client.deviceID()) {
        return;
    }
    // Stays empty without encryption, without a device id in the request or for a device not known
    // yet; the device then counts as not verified.
    const std::optional<ClientEncryption::KnownDevice> known =
        client.encryption() && request->deviceId
            ? client.encryption()->knownDevice(request->userId, *request->deviceId)
            : std::nullopt;
    const IncomingVerificationAnswer answer =
        answerIncomingVerification(*client.userID(), *client.deviceID(), request->userId,
                                   request->deviceId, known && known->verified);
    if (answer == IncomingVerificationAnswer::cancel) {
        // "m.user" is the Matrix cancel code for a verification the user called off.
        runDetached(request->cancel(QStringLiteral("m.user")));
        return;
    }
    // Without a window to ask in the request stays open.
    if (onOwnDeviceVerification) {
        // The window gets the device's display name, or its id when the name is empty or the
        // device unknown, or an empty text when the request carries no id.
        onOwnDeviceVerification(client, request,
                                known && !known->displayName.isEmpty()
                                    ? known->displayName
                                    : request->deviceId.value_or(QString()));
    }
}

// Starts a call in a room of the named account, or of the active one when the name is missing or
// unknown. Nothing happens when the account does not know the room.
void ClientsController::startCall(std::optional<QString> clientName, QString roomId,
                                  CallIntent intent) {
    std::shared_ptr<Client> client = clientName ? clientByName(*clientName) : nullptr;
    if (!client) {
        client = activeClient();
    }
    const std::shared_ptr<Room> room = client ? client->getRoomById(roomId) : nullptr;
    if (!room) {
        return;
    }
    // A colleague who takes calls from contacts only is asked first, unless they are in a
    // call of the room already (then the user joins them).
    const std::optional<QString> partner = directChatPersonOf(*room);
    // A room that is no direct chat has no single person to ask about, so the call starts at once.
    if (!partner || isPartnerCallMembership(*room, *partner)) {
        hooks().startCall(*client, roomId, intent);
        return;
    }
    runDetached(
        startCheckedCall(QPointer<ClientsController>(this), client, roomId, *partner, intent));
}

// Works through its parameters and self instead of this, because the controller and the account
// may both go while the answer is awaited.
QCoro::Task<void> ClientsController::startCheckedCall(QPointer<ClientsController> self,
                                                      std::weak_ptr<Client> weakClient,
                                                      QString roomId, QString partnerId,
                                                      CallIntent intent) {
    std::shared_ptr<Client> client = weakClient.lock();
    if (!client) {
        co_return;
    }
    PrivacyCheckCache &cache = PrivacyCheckCache::of(*client);
    // Given up for the wait, so an unanswered question does not keep a removed account alive.
    client.reset();
    const PrivacyCheckResult result = co_await cache.getFresh(partnerId);
    client = weakClient.lock();
    const std::shared_ptr<Room> room = client ? client->getRoomById(roomId) : nullptr;
    // Account, room and controller are checked anew, since any of them may have gone during the
    // wait; the call is then dropped without a message.
    if (!self || !room) {
        co_return;
    }
    if (!result.calls) {
        // An information dialog titled with the refusal, on the window while it is shown.
        DialogHost *host = self->dialogHost_;
        // The refusal holds with or without a window; only the message needs one.
        if (host && host->isMounted()) {
            AlertDialog::Options options;
            options.title = qtTrId("contactsOnlyCalls").arg(room->displayName());
            QCoro::Task<std::optional<OkCancelResult>> told =
                showOkAlertDialog(*host, std::move(options));
            co_await told;
        }
        co_return;
    }
    // No wait lies between the checks above and this line, so self and client still hold here.
    self->hooks().startCall(*client, roomId, intent);
}

} // namespace zv
