#pragma once

#include "calls/call_membership.h"
#include "room/event.h"

#include <QDateTime>
#include <qcorotask.h>

#include <optional>

namespace zv {

class Client;
class Room;
struct SyncUpdate;

// What the accounts controller hands on to the app's desktop notifications, incoming-call
// rings, the runner's badge, encryption set-up and company services. Every hook does
// nothing until its part of the app provides it.
class ClientsControllerHooks {
public:
    virtual ~ClientsControllerHooks() = default;

    // Desktop notifications.
    virtual QCoro::Task<void> initDesktopNotifications() { co_return; }
    virtual QCoro::Task<void> showEventNotification(Client &, Event) { co_return; }
    virtual QCoro::Task<void> showReactionNotification(Client &, Event) { co_return; }
    virtual void clearReadChatNotifications(Client &) {}
    // Keeps the account's key push rules at the app's defaults: at the start and whenever
    // the account's push rules change.
    virtual void applyNotificationDefaults(Client &) {}

    // Incoming-call rings.
    virtual bool isActiveIncomingRing(const Event &) const { return false; }
    virtual void onCallEvent(Client &, const Event &) {}
    virtual void reviewRings(Client &) {}
    virtual void removeClientRings(Client &) {}
    virtual void startCall(Client &, const QString & /*roomId*/, CallIntent) {}
    virtual QCoro::Task<void> clearStaleCallMemberships(Client &) { co_return; }

    // The unread total for the desktop runner.
    virtual void setUnreadCount(int) {}

    // Encryption identity and key escrow.
    virtual void ensureCryptoIdentity(Client &) {}
    virtual void forgetCryptoAccountKey(Client &) {}
    virtual void disposeKeyEscrow(Client &) {}
    // Starts the account's key escrow service once it is signed in with encryption.
    virtual void registerKeyEscrow(Client &) {}

    // Company services.
    virtual void notePrivacyMessageSent(Client &, const Event &) {}
    virtual bool isHiddenByPrivacy(const Room &) const { return false; }
    virtual bool isBridged(const Room &) const { return false; }
    // After a sync answer that may change the bridged chats, or with none after a start.
    virtual void checkBridgedDefaults(Client &, const SyncUpdate * /*update*/) {}
    // Contacts load and the stale-room check after the first sync.
    virtual void startClientServices(Client &) {}
    virtual void addServiceMessageClient(Client &, std::optional<QDateTime> /*signedInAt*/) {}
    virtual void removeServiceMessageClient(Client &) {}

    // The app went to or came back from the background.
    virtual void onResumed(Client &) {}
};

} // namespace zv
