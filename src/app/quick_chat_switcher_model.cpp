#include "app/quick_chat_switcher_model.h"

#include "api/matrix_id.h"
#include "app/clients_controller.h"
#include "client/client.h"
#include "pages/chat_list/chat_list_rules.h"
#include "room/event_texts.h"
#include "room/room.h"

#include <algorithm>

namespace zv {

namespace {

// Case folded, letters without their accents.
QString foldedForMatch(const QString &text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing) {
            folded.append(c);
        }
    }
    return folded.toCaseFolded();
}

bool startsWord(const QString &text, qsizetype at) {
    return at == 0 || !text.at(at - 1).isLetterOrNumber();
}

} // namespace

std::optional<int> fuzzyMatchRank(const QString &text, const QString &query) {
    const QString q = foldedForMatch(query.trimmed());
    if (q.isEmpty()) {
        return 0;
    }
    const QString t = foldedForMatch(text);
    if (t.startsWith(q)) {
        return 0;
    }
    bool inside = false;
    for (qsizetype at = t.indexOf(q); at >= 0; at = t.indexOf(q, at + 1)) {
        if (startsWord(t, at)) {
            return 1;
        }
        inside = true;
    }
    if (inside) {
        return 2;
    }
    // The letters in order; the fewer letters between them, the better.
    qsizetype at = 0;
    qsizetype first = -1;
    for (const QChar c : q) {
        if (c.isSpace()) {
            continue;
        }
        const qsizetype found = t.indexOf(c, at);
        if (found < 0) {
            return std::nullopt;
        }
        if (first < 0) {
            first = found;
        }
        at = found + 1;
    }
    const qsizetype spread = at - first - q.size();
    return 3 + int(std::min<qsizetype>(std::max<qsizetype>(spread, 0), 1000));
}

QList<QuickChatSwitcherEntry>
quickChatSwitcherEntries(const QList<std::shared_ptr<Client>> &clients,
                         const std::function<bool(const Room &)> &isHiddenByPrivacy) {
    QList<QuickChatSwitcherEntry> entries;
    const AppEventLocalizations localizations;
    for (const std::shared_ptr<Client> &client : clients) {
        if (!client || !isSignedInClient(*client)) {
            continue;
        }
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
            entry.name = room.savedMessages ? qtTrId("chatListSavedMessages")
                                            : room.room->displayName(localizations);
            const std::optional<QString> partner = room.room->directChatPartnerId();
            entry.partnerLocalpart =
                partner ? matrixIdLocalpart(*partner).value_or(QString()) : QString();
            entry.archived = room.archived;
            entry.latestEventTime = room.room->latestEventTime();
            entries.append(std::move(entry));
        }
    }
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
    for (const QuickChatSwitcherEntry &entry : std::as_const(entries_)) {
        if (entry.clientName != activeClientName_) {
            showsAccounts_ = true;
        }
    }
    applyFilter();
}

bool QuickChatSwitcherModel::isCurrent(const QuickChatSwitcherEntry &entry) const {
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
    case DetailRole: {
        // The partner's user name where the chat's name does not say it, then the account's
        // name where several accounts are listed.
        QStringList parts;
        if (!entry.partnerLocalpart.isEmpty() && entry.partnerLocalpart != entry.name) {
            parts.append(entry.partnerLocalpart);
        }
        if (showsAccounts_) {
            parts.append(entry.clientName);
        }
        return parts.join(QStringLiteral(" · "));
    }
    case ArchivedRole:
        return entry.archived;
    case CurrentRole:
        return isCurrent(entry);
    default:
        return {};
    }
}

QHash<int, QByteArray> QuickChatSwitcherModel::roleNames() const {
    return {{NameRole, "name"},     {RoomIdRole, "roomId"},     {ClientNameRole, "clientName"},
            {DetailRole, "detail"}, {ArchivedRole, "archived"}, {CurrentRole, "current"}};
}

void QuickChatSwitcherModel::setFilter(const QString &filter) {
    if (filter == filter_) {
        return;
    }
    filter_ = filter;
    beginResetModel();
    applyFilter();
    endResetModel();
    emit filterChanged();
}

void QuickChatSwitcherModel::applyFilter() {
    shown_.clear();
    const QString query = filter_.trimmed();
    if (query.isEmpty()) {
        for (qsizetype i = 0; i < entries_.size() && shown_.size() < maxShown; ++i) {
            if (!entries_.at(i).archived && !isCurrent(entries_.at(i))) {
                shown_.append(i);
            }
        }
        return;
    }
    QList<std::pair<int, qsizetype>> ranked;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const QuickChatSwitcherEntry &entry = entries_.at(i);
        std::optional<int> rank = fuzzyMatchRank(entry.name, query);
        if (!entry.partnerLocalpart.isEmpty()) {
            const std::optional<int> byPartner = fuzzyMatchRank(entry.partnerLocalpart, query);
            if (byPartner && (!rank || *byPartner < *rank)) {
                rank = byPartner;
            }
        }
        if (rank) {
            ranked.append({*rank, i});
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[rank, i] : std::as_const(ranked)) {
        if (shown_.size() == maxShown) {
            break;
        }
        shown_.append(i);
    }
}

void QuickChatSwitcherModel::choose(int row) {
    if (row < 0 || row >= shown_.size()) {
        return;
    }
    const QuickChatSwitcherEntry &entry = entryAt(row);
    emit chosen(entry.clientName, entry.roomId);
}

void QuickChatSwitcherModel::cancel() {
    emit cancelled();
}

int QuickChatSwitcherModel::steppedRow(int row, int delta) const {
    const int rows = count();
    if (rows == 0) {
        return -1;
    }
    return ((row + delta) % rows + rows) % rows;
}

} // namespace zv
