/*
 * Gathers the chats of one client, newest first, and offers them as a filtered list model for
 * switching between chats. The entries are collected once and handed to the model, which keeps
 * them in that order and shows a selection as positions in the list. Each new filter text rebuilds
 * the selection inside a model reset. Choosing a row or cancelling only emits a signal; opening
 * the chat is left to the receiver.
 */
#include "app/quick_chat_switcher_model.h"

#include "api/matrix_id.h"
#include "app/clients_controller.h"
#include "client/client.h"
#include "pages/chat_list/chat_list_controller.h"
#include "pages/chat_list/chat_list_rules.h"
#include "room/room.h"

#include <algorithm>

namespace zv {

namespace {

// At the start of the text, or right after white space or a punctuation mark.
bool startsWord(const QString &text, qsizetype at) {
    // The test for 0 comes first, as there is no character before the start to read.
    return at == 0 || text.at(at - 1).isSpace() || text.at(at - 1).isPunct();
}

} // namespace

// Gives 0 for a match in the first group, 1 for one in the second and nothing for no match. With
// the query "an", "Jan Anders" gives 0: the match at 1 follows a letter, but the one at 4 follows
// a space. "Susan" gives 1, as its only match is inside the word.
std::optional<int> quickSwitcherMatchList(const QString &name, const QString &otherText,
                                          const QString &query) {
    const QString q = query.trimmed().toLower();
    const QString n = name.toLower();
    const QString other = otherText.toLower();
    if (!n.contains(q) && !other.contains(q)) {
        return std::nullopt;
    }
    // The other text reaches the first group only by its very beginning; a match further in counts
    // as 1 unless the name does better.
    if (other.startsWith(q)) {
        return 0;
    }
    for (qsizetype at = n.indexOf(q); at >= 0; at = n.indexOf(q, at + 1)) {
        if (startsWord(n, at)) {
            return 0;
        }
    }
    return 1;
}

QList<QuickChatSwitcherEntry>
quickChatSwitcherEntries(const std::shared_ptr<Client> &client,
                         const std::function<bool(const Room &)> &isHiddenByPrivacy) {
    QList<QuickChatSwitcherEntry> entries;
    // Without a client, or with one that is not signed in, the list stays empty.
    if (client && isSignedInClient(*client)) {
        const QList<ChatListRoomFacts> facts = chatListFactsOf(*client, isHiddenByPrivacy);
        for (const ChatListRoomFacts &room : facts) {
            // A space here is a Telegram bridge space: the chat list lists no spaces.
            if (!room.join || room.space ||
                !(isVisibleInChatList(room, ChatListLocation::allChats) ||
                  isVisibleInChatList(room, ChatListLocation::archivedChats))) {
                continue;
            }
            QuickChatSwitcherEntry entry;
            entry.clientName = client->clientName();
            entry.roomId = room.id;
            entry.name = ChatListController::rowName(room);
            const std::optional<QString> partner = room.room->directChatPartnerId();
            // Without a partner the text is empty, so it matches no query that has characters.
            entry.partnerLocalpart =
                partner ? matrixIdLocalpart(*partner).value_or(QString()) : QString();
            entry.archived = room.archived;
            entry.latestEventTime = room.room->latestEventTime();
            if (const std::optional<QUrl> avatar = room.room->avatarUrl()) {
                entry.avatarUrl = avatar->toString();
            }
            entry.savedMessages = room.savedMessages;
            entry.service = room.room->isServiceRoom();
            entry.unread = chatUnreadBadgeOf(*room.room);
            entries.append(std::move(entry));
        }
    }
    // Stable, so chats with the same time keep the order of the chat list facts.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const QuickChatSwitcherEntry &a, const QuickChatSwitcherEntry &b) {
                         return a.latestEventTime > b.latestEventTime;
                     });
    return entries;
}

QuickChatSwitcherModel::QuickChatSwitcherModel(QList<QuickChatSwitcherEntry> entries,
                                               QString activeClientName,
                                               std::optional<QString> currentRoomId,
                                               QObject *parent)
    : QAbstractListModel(parent)
    , entries_(std::move(entries))
    , activeClientName_(std::move(activeClientName))
    , currentRoomId_(std::move(currentRoomId)) {
    // No reset signals are needed here, as no view can be attached during construction.
    applyFilter();
}

bool QuickChatSwitcherModel::isCurrent(const QuickChatSwitcherEntry &entry) const {
    // Both parts must agree: the same room under another client name is not the current one.
    // Without a current room id no entry matches.
    return entry.clientName == activeClientName_ && entry.roomId == currentRoomId_;
}

int QuickChatSwitcherModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant QuickChatSwitcherModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= shown_.size()) {
        return {};
    }
    const QuickChatSwitcherEntry &entry = entryAt(index.row());
    switch (role) {
    case NameRole:
        return entry.name;
    case RoomIdRole:
        return entry.roomId;
    case ClientNameRole:
        return entry.clientName;
    case ArchivedRole:
        return entry.archived;
    case CurrentRole:
        return isCurrent(entry);
    case AvatarUrlRole:
        return entry.avatarUrl;
    case SavedMessagesRole:
        return entry.savedMessages;
    case ServiceRole:
        return entry.service;
    case MutedRole:
        return entry.unread.muted;
    case UnreadCountRole:
        return entry.unread.count;
    case UnreadDotRole:
        return entry.unread.dot;
    default:
        return {};
    }
}

QHash<int, QByteArray> QuickChatSwitcherModel::roleNames() const {
    return {{NameRole, "name"},
            {RoomIdRole, "roomId"},
            {ClientNameRole, "clientName"},
            {ArchivedRole, "archived"},
            {CurrentRole, "current"},
            {AvatarUrlRole, "avatarUrl"},
            {SavedMessagesRole, "savedMessages"},
            {ServiceRole, "service"},
            {MutedRole, "muted"},
            {UnreadCountRole, "unreadCount"},
            {UnreadDotRole, "unreadDot"}};
}

void QuickChatSwitcherModel::setFilter(const QString &filter) {
    // The raw texts are compared, so adding a trailing space still resets the model, although the
    // trimmed query finds the same rows.
    if (filter == filter_) {
        return;
    }
    filter_ = filter;
    // The selection may change only between these two calls; otherwise attached views would work
    // with rows that no longer exist.
    beginResetModel();
    applyFilter();
    endResetModel();
    emit filterChanged();
}

void QuickChatSwitcherModel::applyFilter() {
    shown_.clear();
    const QString query = filter_.trimmed();
    if (query.isEmpty()) {
        // Without a query the newest chats are offered, except archived ones and the current one,
        // and the loop stops once maxShown rows are found.
        for (qsizetype i = 0; i < entries_.size() && shown_.size() < maxShown; ++i) {
            if (!entries_.at(i).archived && !isCurrent(entries_.at(i))) {
                shown_.append(i);
            }
        }
        return;
    }
    // Word starts first, then the rest, each in the list's order; archived chats and the
    // current one included.
    QList<qsizetype> rest;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const QuickChatSwitcherEntry &entry = entries_.at(i);
        const std::optional<int> list =
            quickSwitcherMatchList(entry.name, entry.partnerLocalpart, query);
        // An empty optional equals neither number, so entries that do not match are dropped.
        if (list == 0) {
            shown_.append(i);
        } else if (list == 1) {
            rest.append(i);
        }
    }
    shown_.append(rest);
    // Cut only after joining, so that word starts take the places first: with room for 7, 5 word
    // starts leave 2 for the rest, however recent those are.
    if (shown_.size() > maxShown) {
        shown_.resize(maxShown);
    }
}

void QuickChatSwitcherModel::choose(int row) {
    // A row outside the list, such as the -1 steppedRow gives for an empty one, emits nothing.
    if (row < 0 || row >= shown_.size()) {
        return;
    }
    const QuickChatSwitcherEntry &entry = entryAt(row);
    emit chosen(entry.clientName, entry.roomId);
}

void QuickChatSwitcherModel::cancel() {
    emit cancelled();
}

// Moves by delta and wraps at both ends. The remainder keeps the sign of its left side in C++,
// hence the added rows: of 5 rows, row 0 with delta -1 gives -1, then 4, and row 4 with delta 1
// gives 0.
int QuickChatSwitcherModel::steppedRow(int row, int delta) const {
    const int rows = count();
    if (rows == 0) {
        return -1;
    }
    return ((row + delta) % rows + rows) % rows;
}

} // namespace zv
