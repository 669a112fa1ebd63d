#pragma once

#include "api/cached_stream_controller.h"
#include "company/telegram/telegram_bridge_status.h"
#include "room/room_kinds.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
enum class Membership;

// How the chat list's Telegram folder says that chats are still coming: "n chats found".
QString telegramChatsFoundText(int count);

// What the chat list knows of an account's Telegram chats while the bridge brings them: the
// chats as sync lists them, each new or newly joined one marked as loading for 20 s, the
// bridge's logins and their state (polled through the monitor while anyone listens), and the
// Telegram chip chosen in the chat list. It ends when the account signs out.
class TelegramFolderWatcher : public QObject {
    Q_OBJECT
public:
    // Without a status the bridge is not configured: only the marks drive the views.
    TelegramFolderWatcher(Client &client, std::unique_ptr<TelegramBridgeStatus> status,
                          QObject *parent = nullptr);
    // The account's watcher, made on first use with the status the factory gives (none
    // without a configured bridge); after a sign-out the next call makes a new one.
    static TelegramFolderWatcher &
    of(Client &client,
       const std::function<std::unique_ptr<TelegramBridgeStatus>(Client &)> &makeStatus);
    ~TelegramFolderWatcher() override;

    TelegramBridgeMonitor &monitor() { return monitor_; }
    bool disposed() const { return disposed_; }

    // Telegram chats are still loading for the login folder (its space room and chats), or
    // for any folder when neither is given.
    bool isLoading(const std::optional<QString> &spaceRoomId = std::nullopt,
                   const std::optional<QSet<QString>> &roomIds = std::nullopt) const;
    // The account's Telegram chats, of the folder's chats when given.
    int chatCount(const std::optional<QSet<QString>> &roomIds = std::nullopt) const;
    // A login just linked: loading for 20 s, and the bridge is asked at once.
    void markLoginPending(const std::optional<QString> &spaceRoomId);

    const std::optional<BridgeRoomKind> &subFilter() const { return subFilter_; }
    void setSubFilter(std::optional<BridgeRoomKind> kind);

    // The first listener polls at once; after the last no poll is left waiting.
    void addListener() { monitor_.addListener(); }
    void removeListener() { monitor_.removeListener(); }

    void dispose();

signals:
    void changed();

private:
    QHash<QString, Membership> telegramChats() const;
    void onSync();

    QPointer<Client> client_;
    TelegramBridgeMonitor monitor_;
    QHash<QString, Membership> knownChats_;
    std::optional<BridgeRoomKind> subFilter_;
    bool disposed_ = false;
    Subscription sync_;
    Subscription loginState_;
};

} // namespace zv
