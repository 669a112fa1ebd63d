#pragma once

#include "client/client.h"
#include "company/telegram/telegram_bridge_api.h"
#include "room/room_kinds.h"
#include "room/room_member.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;
class SharedOperation;

// The unread Telegram chats of one login for the settings home page: in the login's folder
// (the rooms of its bridge space) when it has one, else every Telegram chat when the account
// has this one login only, else none. Service rooms, spaces, archived chats and Saved Messages
// never count.
int telegramLoginUnreadCount(const std::optional<QSet<QString>> &folderRooms, int loginCount,
                             const QList<std::shared_ptr<Room>> &rooms);

// The whoami of an account's last fetch that ended without error, else none; one per
// account, shared by every status object of it. The chat list reads its logins here.
class PublishedWhoami : public QObject {
    Q_OBJECT
public:
    static PublishedWhoami &of(Client &client);

    const std::optional<TelegramBridgeWhoami> &value() const { return value_; }
    void setValue(std::optional<TelegramBridgeWhoami> value);

signals:
    void changed();

private:
    explicit PublishedWhoami(QObject *parent);
    std::optional<TelegramBridgeWhoami> value_;
};

// What the app knows of an account's Telegram links, fetched from the bridge with a 30 s
// cache shared by every status object of the account.
class TelegramBridgeStatus : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds cacheLifetime = std::chrono::seconds(30);

    // Links the bridge client to the account; takes the account's cached whoami, whatever
    // its age.
    TelegramBridgeStatus(Client &client, std::unique_ptr<TelegramBridgeApi> api,
                         QObject *parent = nullptr);
    ~TelegramBridgeStatus() override;

    // Ends when the state is current; concurrent calls share one fetch, and an unforced one
    // within 30 s of the account's last fetch takes that result.
    QCoro::Task<void> refresh(bool force = false);
    // Ends the object: a fetch under way is cancelled and changes nothing.
    void restart();

    TelegramBridgeApi &api() { return *api_; }
    Client *client() const { return client_.data(); }
    const std::optional<TelegramBridgeWhoami> &whoami() const { return whoami_; }
    const std::optional<TelegramBridgeErrorKind> &error() const { return error_; }
    bool loading() const { return loading_; }
    bool closed() const { return closed_; }

    // Forgets every account's cached whoami (tests start from nothing).
    static void clearCache();

signals:
    void changed();

private:
    static QCoro::Task<void> fetch(QPointer<TelegramBridgeStatus> self);
    void finish();

    QPointer<Client> client_;
    std::unique_ptr<TelegramBridgeApi> api_;
    std::optional<TelegramBridgeWhoami> whoami_;
    std::optional<TelegramBridgeErrorKind> error_;
    bool loading_ = false;
    bool closed_ = false;
    std::shared_ptr<SharedOperation> refreshing_;
};

// The per-account model of the bridge that pages watch: it polls the status while anyone
// listens, every 5 s while a login is still setting up its chats, else every 30 s. A Telegram
// chat that appears or becomes joined counts as still loading for 20 s.
class TelegramBridgeMonitor : public QObject {
    Q_OBJECT
public:
    // The account's monitor, made on first use and gone with the client. Its status asks the
    // bridge at the address; without one, or without a session, nothing is polled.
    static TelegramBridgeMonitor &of(Client &client, const QString &bridgeUrl);
    // The same with the bridge client the factory makes (tests give one over a fake bridge);
    // a factory that gives none leaves the monitor without a status.
    static TelegramBridgeMonitor &
    of(Client &client, const std::function<std::unique_ptr<TelegramBridgeApi>()> &makeApi);
    // The account's monitor when one was made.
    static TelegramBridgeMonitor *find(Client &client);

    static constexpr std::chrono::milliseconds fastPoll = std::chrono::seconds(5);
    static constexpr std::chrono::milliseconds slowPoll = std::chrono::seconds(30);
    static constexpr std::chrono::milliseconds pendingMark = std::chrono::seconds(20);

    // Without a status the bridge is not configured and nothing is polled.
    TelegramBridgeMonitor(Client &client, std::unique_ptr<TelegramBridgeStatus> status,
                          QObject *parent = nullptr);
    ~TelegramBridgeMonitor() override;

    void addListener();
    void removeListener();
    int listenerCount() const { return listeners_; }
    // Ends the monitor, once: its timers, its subscriptions and its status stop, and it
    // leaves its client's registry (find() makes no more of it) when it was registered there.
    void dispose();
    bool disposed() const { return closed_; }

    QCoro::Task<void> pollOnce();
    bool polling() const { return polling_; }
    // True while the bridge is still setting up chats of the space (of any space when none
    // is given) or of one of the rooms.
    bool hasPendingLogin(const std::optional<QString> &spaceRoom = std::nullopt,
                         const std::optional<QSet<QString>> &roomIds = std::nullopt) const;
    // A login of the space (none: a new account) just succeeded: poll fast for 20 s.
    void markFreshlyLinked(const std::optional<QString> &spaceRoom);
    // A Telegram chat just became joined: poll fast for 20 s.
    void markPendingJoin(const QString &roomId);

    TelegramBridgeStatus *status() const { return status_.get(); }
    // The account's Telegram chats as last noted, with the account's membership of each.
    const QHash<QString, Membership> &telegramChats() const { return knownChats_; }
    QList<TelegramBridgeLogin> logins() const;
    // The kind of Telegram chat the chat list's chip narrows the Telegram folders to; none
    // for all of them. It lasts as long as the monitor, so until the account signs out.
    const std::optional<BridgeRoomKind> &subFilter() const { return subFilter_; }
    void setSubFilter(std::optional<BridgeRoomKind> kind);
    // The wait before the next poll, none when no poll is scheduled.
    std::optional<std::chrono::milliseconds> scheduledPoll() const { return scheduled_; }

signals:
    void changed();

private:
    void schedule();
    void cancelTimer();
    // Everything of dispose() but leaving the registry.
    void release();
    // Notes the account's Telegram chats, looking at every room or only at those a sync answer
    // changed; the new and the newly joined ones are marked.
    void scanChats(bool markArrivals, std::optional<QStringList> changedRooms = std::nullopt);

    QPointer<Client> client_;
    Subscription syncSubscription_;
    Subscription loginSubscription_;
    QMetaObject::Connection whoamiConnection_;
    // The account's Telegram chats with the account's membership of each.
    QHash<QString, Membership> knownChats_;
    std::unique_ptr<TelegramBridgeStatus> status_;
    int listeners_ = 0;
    std::optional<BridgeRoomKind> subFilter_;
    bool closed_ = false;
    bool polling_ = false;
    std::shared_ptr<void> timer_;
    // The last timer that fired, kept until the next one fires.
    std::shared_ptr<void> retired_;
    std::optional<std::chrono::milliseconds> scheduled_;
    // Keyed by space room; "" stands for a mark without one.
    QHash<QString, std::shared_ptr<void>> pendingLogins_;
    QHash<QString, std::shared_ptr<void>> pendingJoins_;
};

} // namespace zv
