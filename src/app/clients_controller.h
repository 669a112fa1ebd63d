#pragma once

#include "api/cached_stream_controller.h"
#include "api/clock.h"
#include "api/exception.h"
#include "api/sync_update.h"
#include "app/app_router.h"
#include "app/clients_controller_hooks.h"
#include "app/sign_in_target.h"
#include "app/startup_services.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace zv {

class KeyVerification;

class ServiceMessageCenter;

class Client;
class DialogHost;
class DisplayNameDialogHost;
class InteractiveAuthHost;
class Room;
class SettingsStore;

// A sign-in while the most accounts the app keeps are signed in.
class AccountLimitReachedException : public Exception {
public:
    AccountLimitReachedException()
        : Exception(QStringLiteral("Account limit reached")) {}
};

// Whether the client holds an access token.
bool isSignedInClient(const Client &client);
// The chats of the client that count as unread for the badge.
int countUnreadChats(const Client &client, const ClientsControllerHooks &hooks);
// Whether the partner of a direct chat is in a call of the room already.
bool isPartnerCallMembership(const Room &room, const QString &partnerId);
bool isUnreadChat(Room &room, const ClientsControllerHooks &hooks);

// The one owner of the signed-in accounts: which one is active, the per-account
// subscriptions that drive the badge, notifications and rings, sign-in and sign-out.
class ClientsController : public QObject, public RouteEnvironment, public SignInTarget {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The accounts belong to the root view")
    Q_PROPERTY(QString activeClientName READ activeClientName NOTIFY activeClientChanged)
    Q_PROPERTY(QStringList clientNames READ clientNames NOTIFY clientsChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(int activeUnreadCount READ activeUnreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(int otherAccountsUnreadCount READ otherAccountsUnreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(bool callActive READ callActive NOTIFY activeCallChanged)
    Q_PROPERTY(QString activeAccountName READ activeAccountName NOTIFY activeClientChanged)
    // The room of the open call page, "" without one; its number grows with every started call.
    Q_PROPERTY(QString activeCallRoomId READ activeCallRoomId NOTIFY activeCallChanged)
    Q_PROPERTY(int callRequestCounter READ callRequestCounter NOTIFY activeCallChanged)
    Q_PROPERTY(
        zv::ClientsController::CallDisplayPosition callDisplayPosition READ callDisplayPosition
            WRITE setCallDisplayPosition NOTIFY callDisplayPositionChanged)

public:
    // Where the call page shows: over the whole window, or as a small window at the top.
    enum class CallDisplayPosition { fullScreen, top };
    Q_ENUM(CallDisplayPosition)

    static constexpr int maxSignedInClients = 3;
    static constexpr int signedOutMessageMs = 4000;
    static constexpr int sessionEndedMessageMs = 10000;
    static inline const QString activeAccountKey = QStringLiteral("com.zavivari.active_account");
    static inline const QString unreadKeyPrefix = QStringLiteral("com.zavivari.unread.");

    // Makes a client (with its database) for a new sign-in under the name.
    using ClientCreator = std::function<QCoro::Task<std::shared_ptr<Client>>(QString name)>;

    // `clients` is the list the root application loaded; the controller adds to it and
    // removes from it. `hooks` may be null.
    ClientsController(std::shared_ptr<ClientList> clients, SettingsStore &store,
                      ClientCreator createClient, std::shared_ptr<Clock> clock,
                      ClientsControllerHooks *hooks = nullptr, QObject *parent = nullptr);
    ~ClientsController() override;

    // The application's router, used when a sign-out is given none.
    void setRouter(AppRouter *router) { router_ = router; }
    // The collector of every account's service messages; accounts join it as they come.
    void setServiceMessageCenter(ServiceMessageCenter *center) { serviceMessages_ = center; }
    AppRouter *router() const { return router_; }
    // Where every account's interactive-authentication requests are answered; without one
    // they wait.
    void setInteractiveAuthHost(InteractiveAuthHost *host) { interactiveAuth_ = host; }
    // Where the name a new account's coworkers see is asked for; without one it is not.
    void setDisplayNameDialogHost(DisplayNameDialogHost *host) { displayNameDialogs_ = host; }
    // Where a call's refusal is told (the app's window); without one nothing is shown.
    void setDialogHost(DialogHost *host) { dialogHost_ = host; }
    // Another device of an account's own user asks to verify this one; with the asking
    // device's name.
    std::function<void(Client &client, std::shared_ptr<KeyVerification>, const QString &deviceName)>
        onOwnDeviceVerification;
    // Prompts for a request of another own device; cancels every other request.
    void onIncomingVerification(Client &client, const std::shared_ptr<KeyVerification> &request);
    // While a page answers an account's requests itself, the controller leaves them alone.
    void setPageHandlesInteractiveAuth(const QString &clientName, bool handles);

    // Restores the active account and registers every client, once the scope shows.
    void start();
    QCoro::Task<void> dispose();

    const ClientList &clients() const { return *clients_; }
    std::shared_ptr<Client> activeClient() const;
    QString activeClientName() const;
    QStringList clientNames() const;
    void setActiveClient(const std::shared_ptr<Client> &client);
    Q_INVOKABLE void setActiveClientByName(const QString &name);
    std::shared_ptr<Client> clientByName(const QString &name) const;
    bool shown() const { return shown_; }
    // Sets up or checks the account's encryption identity (the app's encryption hook).
    void ensureCryptoIdentity(Client &client) { hooks().ensureCryptoIdentity(client); }
    void setShown(bool shown);

    // The client a sign-in page signs in with; fails with AccountLimitReachedException.
    QCoro::Task<std::shared_ptr<Client>> loginClient() override;
    // After a successful login: the client now active (the new one, or the one already
    // signed in as the same user).
    QCoro::Task<std::shared_ptr<Client>> addClient(std::shared_ptr<Client> client) override;
    // Moves the application's router on after a sign-in.
    void goToRoute(const QString &path) override;
    void onSignedIn(std::shared_ptr<Client> client, QString userId) override;
    QCoro::Task<void> removeClient(std::shared_ptr<Client> client, AppRouter *router = nullptr);
    QCoro::Task<void> logoutActiveClient(AppRouter *router = nullptr);
    QCoro::Task<void> signOutAllClients();

    void registerClientSubscriptions(const QString &name);
    void cancelClientSubscriptions(const QString &name);
    void updateUnreadBadge();
    void onAppLifecycleChanged(Qt::ApplicationState state);
    // The platform's last told application state; none before the first.
    std::optional<Qt::ApplicationState> applicationState() const { return lifecycle_; }
    Q_INVOKABLE void showMessageBar(const QString &text, int durationMs);

    // The call in progress (its room id), shared with the call pages.
    std::optional<QString> activeCall() const { return activeCall_; }
    bool callActive() const { return activeCall_.has_value(); }
    void setActiveCall(std::optional<QString> roomId);
    QString activeCallRoomId() const { return activeCall_.value_or(QString()); }
    // A started call: a fresh call page (the counter grows) for the room, full screen.
    void openCallPage(const QString &roomId);
    int callRequestCounter() const { return callRequestCounter_; }
    CallDisplayPosition callDisplayPosition() const { return callDisplayPosition_; }
    void setCallDisplayPosition(CallDisplayPosition position);

    int unreadCount() const { return unreadCount_; }
    // The accounts that hold an access token, in the list's order.
    QList<std::shared_ptr<Client>> signedInClients() const;
    // The account's chats that count as unread for the badge.
    int unreadChatCount(const Client &client) const { return countUnreadChats(client, hooks()); }
    // The active account's name as its avatar shows it: the localpart of its user id.
    QString activeAccountName() const;
    // A count as the navigation bar's badges show it.
    Q_INVOKABLE QString unreadText(int count) const;
    int activeUnreadCount() const;
    int otherAccountsUnreadCount() const;

    // RouteEnvironment.
    bool anyClientSignedIn() const override;
    bool hasClientNamed(const QString &name) const override {
        return clientByName(name) != nullptr;
    }
    void activateClientNamed(const QString &name) override { setActiveClientByName(name); }
    QCoro::Task<bool> isHiddenServiceRoom(std::optional<QString> clientName,
                                          QString roomId) override;
    void startCall(std::optional<QString> clientName, QString roomId) override {
        startCall(std::move(clientName), std::move(roomId), CallIntent::voice);
    }
    // A video call starts with the camera on and rings as a video call.
    void startCall(std::optional<QString> clientName, QString roomId, CallIntent intent);

signals:
    void activeClientChanged();
    void clientsChanged();
    void shownChanged();
    void unreadCountChanged();
    void activeCallChanged();
    void callDisplayPositionChanged();
    void messageBarShown(const QString &text, int durationMs);
    // The application came back to the foreground.
    void applicationResumed();

private:
    enum class Stream {
        privacyNotes,
        bridgedDefaults,
        timedMute,
        sync,
        loginState,
        notificationEvents,
        reactions,
        rings,
        firstSync,
        initialSyncs,
        staleRooms,
        interactiveAuth,
        roomKeyRequests,
        contacts,
        keyVerification,
    };

    // A call in a direct chat with a colleague, after the company's privacy check allowed it.
    static QCoro::Task<void> startCheckedCall(QPointer<ClientsController> self,
                                              std::weak_ptr<Client> client, QString roomId,
                                              QString partnerId, CallIntent intent);
    bool hasSubscription(Stream stream, const QString &name) const;
    void keepSubscription(Stream stream, const QString &name, Subscription subscription);
    void dropSubscription(Stream stream, const QString &name);
    QCoro::Task<void> startNotifications(QString name);
    // Once per client and run, after its first sync: clears the cache when rooms it holds as
    // joined are gone from the server.
    QCoro::Task<void> checkStaleRoomsOf(std::weak_ptr<Client> client);
    void onClientSync(Client &client, const SyncUpdate &update);
    QCoro::Task<void> onSignedOut(std::shared_ptr<Client> client);
    // Logs the client out; a failure after the local sign-out is only logged.
    QCoro::Task<void> logoutKeepingLocalSignOut(Client &client, QString warning);
    std::shared_ptr<Client> sharedClient(const Client *client) const;
    void rebuild();
    void writeSetting(QString key, std::optional<QVariant> value);
    const ClientsControllerHooks &hooks() const { return *hooks_; }
    ClientsControllerHooks &hooks() { return *hooks_; }

    std::shared_ptr<ClientList> clients_;
    SettingsStore &store_;
    ClientCreator createClient_;
    std::shared_ptr<Clock> clock_;
    ClientsControllerHooks defaultHooks_;
    ClientsControllerHooks *hooks_;
    ServiceMessageCenter *serviceMessages_ = nullptr;
    InteractiveAuthHost *interactiveAuth_ = nullptr;
    DisplayNameDialogHost *displayNameDialogs_ = nullptr;
    DialogHost *dialogHost_ = nullptr;
    QSet<QString> pageHandledInteractiveAuth_;
    QPointer<AppRouter> router_;

    std::weak_ptr<Client> activeClient_;
    bool shown_ = true;
    std::shared_ptr<Client> fallbackClient_;
    std::shared_ptr<Client> pendingClient_;
    std::map<const Client *, bool> startupCleanUps_;
    bool notificationSetUpStarted_ = false;
    std::shared_ptr<SharedOperation> notificationSetUp_;
    std::map<Stream, std::map<QString, Subscription>> subscriptions_;
    std::optional<QString> activeCall_;
    int callRequestCounter_ = 0;
    CallDisplayPosition callDisplayPosition_ = CallDisplayPosition::fullScreen;
    std::optional<Qt::ApplicationState> lifecycle_;
    int unreadCount_ = 0;
    // What unreadCountChanged last told: each signed-in account's count and the active one.
    struct UnreadCounts {
        QList<std::pair<QString, int>> perClient;
        QString active;
        bool operator==(const UnreadCounts &) const = default;
    };
    std::optional<UnreadCounts> shownUnread_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
