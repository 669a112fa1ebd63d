/*
 * Follows which Telegram chats an account has and signals when that set or a membership in it
 * changes. Each sync rebuilds the chat map from the client's rooms and compares it with the last
 * one kept; arrivals found this way are passed to the monitor, which answers whether chats are
 * still loading. Counts come from the kept map, not from the rooms. Sign-out or destruction
 * disposes the watcher.
 */
#include "company/telegram/telegram_folder_watcher.h"

#include "client/client.h"
#include "room/room.h"

namespace zv {

QString telegramChatsFoundText(int count) {
    return qtTrId("telegramChatsFound").arg(count);
}

TelegramFolderWatcher::TelegramFolderWatcher(Client &client,
                                             std::unique_ptr<TelegramBridgeStatus> status,
                                             QObject *parent)
    : QObject(parent)
    , client_(&client)
    , monitor_(client, std::move(status)) {
    // Taken before the sync subscription, so chats the account already has are the baseline and
    // are not marked as arrivals.
    knownChats_ = telegramChats();
    connect(&monitor_, &TelegramBridgeMonitor::changed, this, &TelegramFolderWatcher::changed);
    sync_ = client.onSync.listen(this, [this](const SyncUpdate &) { onSync(); });
    loginState_ = client.onLoginState.listen(this, [this](const LoginState &state) {
        if (state == LoginState::loggedOut) {
            dispose();
        }
    });
}

TelegramFolderWatcher &TelegramFolderWatcher::of(
    Client &client,
    const std::function<std::unique_ptr<TelegramBridgeStatus>(Client &)> &makeStatus) {
    for (TelegramFolderWatcher *existing :
         client.findChildren<TelegramFolderWatcher *>(QString(), Qt::FindDirectChildrenOnly)) {
        // A disposed watcher can still be a child of the client after a sign-out, so it is passed
        // over and a new one is made.
        if (!existing->disposed()) {
            return *existing;
        }
    }
    // A child of the client: it lives as long as the account.
    return *new TelegramFolderWatcher(client, makeStatus ? makeStatus(client) : nullptr, &client);
}

TelegramFolderWatcher::~TelegramFolderWatcher() {
    dispose();
}

QHash<QString, Membership> TelegramFolderWatcher::telegramChats() const {
    QHash<QString, Membership> chats;
    if (!client_) {
        return chats;
    }
    for (const std::shared_ptr<Room> &room : client_->rooms) {
        if (isTelegramChat(*room)) {
            chats.insert(room->id(), room->membership());
        }
    }
    return chats;
}

void TelegramFolderWatcher::onSync() {
    if (disposed_) {
        return;
    }
    const QHash<QString, Membership> chats = telegramChats();
    // Memberships are compared too; a chat that vanished makes the maps differ without marking
    // anything.
    if (chats == knownChats_) {
        return;
    }
    for (auto it = chats.cbegin(); it != chats.cend(); ++it) {
        const auto before = knownChats_.constFind(it.key());
        const bool seen = before != knownChats_.cend();
        // An invite that becomes a join is marked, as is an unseen chat of any membership; a join
        // that becomes a leave is not.
        if (seen && (*before == Membership::join || it.value() != Membership::join)) {
            continue;
        }
        // A new chat, or one just joined: loading for the next 20 s.
        monitor_.markPendingJoin(it.key());
    }
    // Replaced only after the loop, which needs the old memberships, and before the signal, so
    // that listeners calling chatCount() get the new number.
    knownChats_ = chats;
    emit changed();
}

bool TelegramFolderWatcher::isLoading(const std::optional<QString> &spaceRoomId,
                                      const std::optional<QSet<QString>> &roomIds) const {
    return monitor_.hasPendingLogin(spaceRoomId, roomIds);
}

int TelegramFolderWatcher::chatCount(const std::optional<QSet<QString>> &roomIds) const {
    if (!roomIds) {
        return int(knownChats_.size());
    }
    int count = 0;
    for (auto it = knownChats_.cbegin(); it != knownChats_.cend(); ++it) {
        // Adds 1 or 0: ids of the folder that are not known Telegram chats do not count.
        count += roomIds->contains(it.key());
    }
    return count;
}

void TelegramFolderWatcher::markLoginPending(const std::optional<QString> &spaceRoomId) {
    if (!disposed_) {
        monitor_.markFreshlyLinked(spaceRoomId);
    }
}

void TelegramFolderWatcher::setSubFilter(std::optional<BridgeRoomKind> kind) {
    if (kind != subFilter_) {
        subFilter_ = kind;
        emit changed();
    }
}

void TelegramFolderWatcher::dispose() {
    // Sign-out and the destructor both come here; the second call does nothing.
    if (disposed_) {
        return;
    }
    disposed_ = true;
    sync_.cancel();
    loginState_.cancel();
    monitor_.close();
}

} // namespace zv
