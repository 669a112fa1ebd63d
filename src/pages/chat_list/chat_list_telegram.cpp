// The chat list's Telegram folders: one per linked login when there are two or more, their
// loading marks from the account's bridge monitor, and the chips that narrow a folder to one
// kind of chat.
#include "company/telegram/telegram_bridge_status.h"
#include "pages/chat_list/chat_list_controller.h"
#include "room/room.h"
#include "room/room_kinds.h"

#include <QSet>

#include <array>

namespace zv {

namespace {

struct KindChoice {
    BridgeRoomKind kind;
    const char *name;
    const char *labelId;
};

// The chips after "All", in their order.
constexpr std::array<KindChoice, 3> kindChoices{{
    {BridgeRoomKind::direct, "direct", "chatListTelegramPrivate"},
    {BridgeRoomKind::group, "group", "chatListTelegramGroups"},
    {BridgeRoomKind::channel, "channel", "chatListTelegramChannels"},
}};

bool isUnread(const ChatListRoomFacts &room) {
    return room.notificationCount > 0 || room.markedUnread || room.invite;
}

} // namespace

std::optional<BridgeRoomKind> ChatListController::chosenTelegramKind() const {
    return telegramMonitor_ ? telegramMonitor_->subFilter() : localTelegramKind_;
}

std::optional<TelegramLoginFolder> ChatListController::currentTelegramFolder() const {
    if (telegramFolders_.size() < 2) {
        return std::nullopt;
    }
    for (const TelegramLoginFolder &folder : telegramFolders_) {
        if (state_.bridgeFolderId && folder.id == *state_.bridgeFolderId) {
            return folder;
        }
    }
    return telegramFolders_.first();
}

void ChatListController::refreshTelegramState(const QList<ChatListRoomFacts> &facts) {
    telegramFolders_.clear();
    if (client_) {
        const QList<TelegramBridgeLogin> logins =
            telegramMonitor_ ? telegramMonitor_->logins() : QList<TelegramBridgeLogin>();
        // The facts already tell the spaces: each room's are worked out again only when a
        // sync answer names it, so one message costs no look at every room of the account.
        QList<std::shared_ptr<Room>> spaces;
        for (const ChatListRoomFacts &room : facts) {
            if (room.space && room.linkedSystem == &telegramLinkedSystem() && room.room) {
                spaces.append(room.room);
            }
        }
        telegramFolders_ = buildTelegramLoginFolders(spaces, logins);
    }
    const std::optional<TelegramLoginFolder> folder = currentTelegramFolder();
    state_.telegramFolderRooms =
        folder ? std::optional<QSet<QString>>(folder->roomIds) : std::nullopt;
    state_.telegramKind.reset();
    const std::optional<BridgeRoomKind> chosen = chosenTelegramKind();
    if (!chosen) {
        return;
    }
    ChatListFolderState bridge = state_;
    bridge.filter = ActiveFilter::bridge;
    bridge.bridgeSystem = &telegramLinkedSystem();
    bridge.searchActive = false;
    for (const ChatListRoomFacts &room : facts) {
        if (room.bridgedKind == chosen && folderAdmits(bridge, ActiveFilter::bridge, room)) {
            state_.telegramKind = chosen;
            return;
        }
    }
}

void ChatListController::buildTelegramChips(const QList<ChatListRoomFacts> &facts) {
    QList<TelegramKindChip> chips;
    if (telegramFolderActive()) {
        ChatListFolderState bridge = state_;
        bridge.searchActive = false;
        QSet<int> kinds;
        int allUnread = 0;
        QHash<int, int> unread;
        for (const ChatListRoomFacts &room : facts) {
            if (!folderAdmits(bridge, ActiveFilter::bridge, room)) {
                continue;
            }
            // A chat of no known kind counts as one more kind.
            const int kind = room.bridgedKind ? static_cast<int>(*room.bridgedKind) : -1;
            kinds.insert(kind);
            if (isUnread(room)) {
                ++allUnread;
                ++unread[kind];
            }
        }
        kinds.remove(static_cast<int>(BridgeRoomKind::space));
        if (kinds.size() > 1) {
            chips.append(
                {QString(), qtTrId("chatListTelegramAll"), allUnread, !state_.telegramKind});
            for (const KindChoice &choice : kindChoices) {
                const int kind = static_cast<int>(choice.kind);
                if (kinds.contains(kind)) {
                    chips.append({QString::fromLatin1(choice.name), qtTrId(choice.labelId),
                                  unread.value(kind), state_.telegramKind == choice.kind});
                }
            }
        }
    }
    if (chips != telegramChips_) {
        telegramChips_ = chips;
        emit telegramChanged();
    }
}

void ChatListController::setTelegramSubFilter(const QString &kind) {
    closeSwipedItem();
    std::optional<BridgeRoomKind> chosen;
    for (const KindChoice &choice : kindChoices) {
        if (kind == QLatin1String(choice.name)) {
            chosen = choice.kind;
        }
    }
    if (telegramMonitor_) {
        // The monitor tells its listeners, this page among them, which rebuild.
        telegramMonitor_->setSubFilter(chosen);
    } else {
        localTelegramKind_ = chosen;
        rebuild();
    }
    if (state_.searchActive) {
        // The people found stay; only the messages are looked for in the narrowed folder.
        resetMessageSearch();
        scheduleMessageSearch();
    }
}

void ChatListController::appendTelegramFolders(QList<ChatListFolder> &entries,
                                               const QList<ChatListRoomFacts> &facts) const {
    const LinkedSystem *telegram = &telegramLinkedSystem();
    bool any = !telegramFolders_.isEmpty() ||
               (telegramMonitor_ &&
                (telegramMonitor_->hasPendingLogin() || !telegramMonitor_->logins().isEmpty()));
    for (const ChatListRoomFacts &room : facts) {
        any = any || (!room.space && !room.hiddenService && room.linkedSystem == telegram);
    }
    if (!any) {
        return;
    }
    const bool shown = state_.filter == ActiveFilter::bridge && !state_.showArchived;
    const auto entry = [&](const TelegramLoginFolder *folder) {
        ChatListFolder result;
        result.filter = ActiveFilter::bridge;
        result.label = folder ? folder->label : telegram->displayName;
        result.folderId = folder ? folder->id : QString();
        const std::optional<TelegramLoginFolder> current = currentTelegramFolder();
        result.selected = shown && (current ? folder && current->id == folder->id : !folder);
        for (const ChatListRoomFacts &room : facts) {
            if (!room.hiddenService && !isBridgeSpace(room) && isUnread(room) &&
                room.linkedSystem == telegram && (!folder || folder->roomIds.contains(room.id)) &&
                isVisibleInChatList(room, ChatListLocation::folder)) {
                ++result.unread;
                result.unreadQuiet = result.unreadQuiet && room.room &&
                                     room.room->pushRuleState() != PushRuleState::notify;
            }
        }
        result.unreadQuiet = result.unreadQuiet && result.unread > 0;
        result.loading = telegramMonitor_ &&
                         (folder ? telegramMonitor_->hasPendingLogin(folder->id, folder->roomIds)
                                 : telegramMonitor_->hasPendingLogin());
        entries.append(result);
    };
    if (telegramFolders_.size() < 2) {
        entry(nullptr);
        return;
    }
    for (const TelegramLoginFolder &folder : telegramFolders_) {
        entry(&folder);
    }
}

bool ChatListController::telegramLoading() const {
    if (!telegramMonitor_ || !telegramFolderActive()) {
        return false;
    }
    const std::optional<TelegramLoginFolder> folder = currentTelegramFolder();
    return folder ? telegramMonitor_->hasPendingLogin(folder->id, folder->roomIds)
                  : telegramMonitor_->hasPendingLogin();
}

QString ChatListController::telegramChatsFound() const {
    int count = 0;
    if (client_) {
        const std::optional<TelegramLoginFolder> folder = currentTelegramFolder();
        for (const std::shared_ptr<Room> &room : client_->rooms) {
            count += isTelegramChat(*room) && (!folder || folder->roomIds.contains(room->id()));
        }
    }
    return qtTrId("chatListTelegramChatsFound").arg(count);
}

} // namespace zv
