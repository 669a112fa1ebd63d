#pragma once

#include "app/clients_controller_hooks.h"
#include "app/desktop_notifier.h"
#include "app/notification_payload.h"
#include "app/ring_manager.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class AppLockState;
class AppPresence;
class AppRouter;
class Client;
class ClientsController;
class CryptoIdentityCoordinator;
class KeyEscrowServices;
class Room;
class ServiceMessageCenter;
class SettingsStore;

// What a response acts with: the accounts it may be for, where a tap goes and who is made
// active. The background worker has no router and no controller.
struct NotificationResponseContext {
    QList<std::shared_ptr<Client>> clients;
    ClientsController *controller = nullptr;
    AppRouter *router = nullptr;
    DesktopNotifier *notifier = nullptr;
    // Whether read receipts go out public; the setting sendPublicReadReceipts when none.
    std::optional<bool> publicReadReceipts;
    // How long a tap waits for a room the account does not know yet.
    std::chrono::milliseconds roomWait = std::chrono::seconds(30);
};

// Acts on a tap or an action for one of the context's clients. Fails with the text of what
// it could not do ("Selected notification with action but no payload", ...).
QCoro::Task<void> handleNotificationResponse(NotificationResponse response,
                                             NotificationResponseContext context);

// The event a tap jumps to: the payload's event when it mentions the own user or the whole
// room and is no rtc notification; none otherwise and on any failure.
QCoro::Task<std::optional<QString>> notificationJumpEventId(std::shared_ptr<Room> room,
                                                            std::optional<QString> eventId);

// The text of an event in a notification: plain, without reply quote, edit marker or markdown,
// the sender's name first when asked; the names it shows are looked up first.
QCoro::Task<QString> notificationText(Event event, bool withSenderName);

// The own event the reaction is about when the user should hear of it, else none.
QCoro::Task<std::optional<Event>> reactionNotificationTarget(Client &client, Event reaction);

// The desktop's notifications of every account: what an event raises, the pictures, the
// clearing of read chats, the rings and the answers to taps and actions. It is the accounts
// controller's hooks for these; the unread count, encryption and company hooks stay with
// their parts.
class AppNotifications : public QObject, public ClientsControllerHooks {
    Q_OBJECT

public:
    // How old a reaction may be and still be announced.
    static constexpr std::chrono::seconds reactionMaxAge{600};

    AppNotifications(DesktopNotifier &notifier, std::shared_ptr<Clock> clock,
                     QObject *parent = nullptr);
    ~AppNotifications() override;

    void setController(ClientsController *controller);
    void setAppLock(AppLockState *lock);
    void setServiceMessages(ServiceMessageCenter *center) { serviceMessages_ = center; }
    // The settings read for sounds and receipts; the process's when none.
    void setSettingsStore(const SettingsStore *store) { settings_ = store; }
    // Whether a call shows full screen (the calls' part of the app answers).
    void setCallFullScreen(std::function<bool()> fullScreen) {
        callFullScreen_ = std::move(fullScreen);
    }
    // The incoming-call prompt, the acceptance and the call history belong to the calls.
    void setShowFirstRing(std::function<void()> show) { showFirstRing_ = std::move(show); }
    void setAcceptIncomingCall(std::function<void(Client &, const Event &)> accept) {
        acceptIncomingCall_ = std::move(accept);
    }
    // Starts the call of a room (the calls' part of the app).
    void setStartCall(std::function<void(Client &, const QString &, CallIntent)> start) {
        startCall_ = std::move(start);
    }
    void setCallHistoryWriter(std::function<void(Client &, const Event &, RingEndReason)> write) {
        writeCallHistory_ = std::move(write);
    }
    // The channel to the desktop runner, which a ring and a tap ask to show the main window.
    void setPresence(AppPresence *presence);

    RingManager &rings() { return rings_; }
    DesktopNotifier &notifier() { return notifier_; }

    // Hooks of the accounts controller.
    QCoro::Task<void> initDesktopNotifications() override;
    QCoro::Task<void> showEventNotification(Client &client, Event event) override;
    QCoro::Task<void> showReactionNotification(Client &client, Event event) override;
    void clearReadChatNotifications(Client &client) override;
    void applyNotificationDefaults(Client &client) override;
    bool isActiveIncomingRing(const Event &event) const override;
    QCoro::Task<void> clearStaleCallMemberships(Client &client) override;
    void onCallEvent(Client &client, const Event &event) override;
    void reviewRings(Client &client) override;
    void removeClientRings(Client &client) override;
    void startCall(Client &client, const QString &roomId, CallIntent intent) override;
    // Company services of every account: the privacy rules' notes and hiding, the contacts
    // service's report and pick-up at start and on resume.
    void notePrivacyMessageSent(Client &client, const Event &event) override;
    bool isHiddenByPrivacy(const Room &room) const override;
    void startClientServices(Client &client) override;
    void checkBridgedDefaults(Client &client, const SyncUpdate *update) override;
    void onResumed(Client &client) override;
    // The accounts' encryption identities, when the app keeps them.
    void setCryptoIdentity(CryptoIdentityCoordinator *coordinator);
    CryptoIdentityCoordinator *cryptoIdentity() const;
    void ensureCryptoIdentity(Client &client) override;
    void forgetCryptoAccountKey(Client &client) override;
    // The accounts' key escrow services, when the app keeps them; the holder's notice of an
    // answered unlock shows in the message bar.
    void setKeyEscrow(KeyEscrowServices *services);
    void registerKeyEscrow(Client &client) override;
    void disposeKeyEscrow(Client &client) override;

    // A tap or an action in this process.
    QCoro::Task<void> onNotificationResponse(NotificationResponse response);
    // The ring's notification becomes "Missed call" or "Group call", or goes.
    QCoro::Task<void> endRing(Client &client, Event ring, RingEndReason reason);

    // The path of the notification's picture in the download cache, or none.
    QCoro::Task<std::optional<QString>>
    notificationPicture(Client &client, std::optional<QString> avatarUri, QString name);
    // The title: own display name + " · " + room name while more than one account is signed in.
    QCoro::Task<QString> notificationTitleFor(Client &client, QString roomName);

signals:
    // A notification response failed (also logged).
    void responseFailed(const QString &message);

private:
    // Static: it runs on after a sync, and the notifier outlives this object.
    static QCoro::Task<void> clearReadChats(DesktopNotifier &notifier, QList<int> ids,
                                            QSet<QString> tags);
    bool inFront() const;
    bool locked() const;
    std::shared_ptr<Client> activeClient() const;

    DesktopNotifier &notifier_;
    std::shared_ptr<Clock> clock_;
    RingManager rings_;
    QPointer<ClientsController> controller_;
    QPointer<AppLockState> appLock_;
    ServiceMessageCenter *serviceMessages_ = nullptr;
    // Weak: the accounts may sign out while the app ends, after these are gone.
    QPointer<CryptoIdentityCoordinator> cryptoIdentity_;
    QPointer<KeyEscrowServices> keyEscrow_;
    const SettingsStore *settings_ = nullptr;
    std::function<bool()> callFullScreen_;
    std::function<void()> showFirstRing_;
    std::function<void(Client &, const Event &)> acceptIncomingCall_;
    std::function<void(Client &, const Event &, RingEndReason)> writeCallHistory_;
    std::function<void(Client &, const QString &, CallIntent)> startCall_;
    QPointer<AppPresence> presence_;
    // Client name -> room id -> the room's notification count at the previous sync. Every
    // sync looks at every room: no tag is built for a room whose count stays.
    QHash<QString, QHash<QString, int>> lastNotificationCounts_;
};

// Draws the 128 x 128 letters picture of a name as PNG; none (logged) on failure.
std::optional<QByteArray> drawLettersPicture(const QString &name);

} // namespace zv
