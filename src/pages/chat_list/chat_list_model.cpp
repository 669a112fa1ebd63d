#include "pages/chat_list/chat_list_model.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace zv {

ChatListModel::ChatListModel(QObject *parent)
    : QAbstractListModel(parent) {}

int ChatListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_.size()) {
        return {};
    }
    const ChatListRow &row = rows_.at(index.row());
    switch (role) {
    case KindRole:
        return int(row.kind);
    case KeyRole:
        return row.key;
    case RoomIdRole:
        return row.roomId;
    case NameRole:
        return row.name;
    case SubtitleRole:
        return row.subtitle;
    case TimeRole:
        return row.time;
    case TickRole:
        return int(row.tick);
    case PreviewRole:
        return row.preview;
    case SenderNameRole:
        if (!row.senderToLookUp.isEmpty() && onSenderDrawn_) {
            onSenderDrawn_(row.roomId, row.senderToLookUp);
        }
        return row.senderName;
    case PreviewRedactedRole:
        return row.previewRedacted;
    case ThreadRole:
        return row.thread;
    case DraftRole:
        return row.draft;
    case TypingRole:
        return row.typing;
    case AvatarUrlRole:
        return row.avatarUrl;
    case UnreadCountRole:
        return row.unreadCount;
    case UnreadMarkRole:
        return row.unreadMark;
    case MentionRole:
        return row.mention;
    case PinnedMarkRole:
        return row.pinnedMark;
    case MutedRole:
        return row.muted;
    case DevelopersRole:
        return row.developers;
    case SavedMessagesRole:
        return row.savedMessages;
    case ServiceRole:
        return row.service;
    case DirectRole:
        return row.direct;
    case InviteRole:
        return row.invite;
    case JoiningRole:
        return row.joining;
    case LinkedRole:
        return row.linked;
    case PartnerIdRole:
        return row.partnerId;
    case CallParticipantsRole:
        return row.callParticipants;
    case CallVideoRole:
        return row.callVideo;
    case OpacityRole:
        return row.opacity;
    case EventIdRole:
        return row.eventId;
    case SnippetBeforeRole:
        return row.snippetBefore;
    case SnippetMatchRole:
        return row.snippetMatch;
    case SnippetAfterRole:
        return row.snippetAfter;
    case BusyRole:
        return row.busy;
    case MoreAvailableRole:
        return row.moreAvailable;
    case ReorderableRole:
        return row.reorderable;
    case ChannelRole:
        return row.channel;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatListModel::roleNames() const {
    return {{KindRole, "kind"},
            {KeyRole, "rowKey"},
            {RoomIdRole, "roomId"},
            {NameRole, "name"},
            {SubtitleRole, "subtitle"},
            {TimeRole, "time"},
            {TickRole, "tick"},
            {PreviewRole, "preview"},
            {SenderNameRole, "senderName"},
            {PreviewRedactedRole, "previewRedacted"},
            {ThreadRole, "thread"},
            {DraftRole, "draft"},
            {TypingRole, "typing"},
            {AvatarUrlRole, "avatarUrl"},
            {UnreadCountRole, "unreadCount"},
            {UnreadMarkRole, "unreadMark"},
            {MentionRole, "mention"},
            {PinnedMarkRole, "pinnedMark"},
            {MutedRole, "muted"},
            {DevelopersRole, "developers"},
            {SavedMessagesRole, "savedMessages"},
            {ServiceRole, "service"},
            {DirectRole, "direct"},
            {InviteRole, "invite"},
            {JoiningRole, "joining"},
            {LinkedRole, "linked"},
            {PartnerIdRole, "partnerId"},
            {CallParticipantsRole, "callParticipants"},
            {CallVideoRole, "callVideo"},
            {OpacityRole, "rowOpacity"},
            {EventIdRole, "eventId"},
            {SnippetBeforeRole, "snippetBefore"},
            {SnippetMatchRole, "snippetMatch"},
            {SnippetAfterRole, "snippetAfter"},
            {BusyRole, "busy"},
            {MoreAvailableRole, "moreAvailable"},
            {ReorderableRole, "reorderable"},
            {ChannelRole, "channel"}};
}

namespace {

// The positions, in the old order, of the longest run of kept rows that stays in order:
// those stay put and every other kept row moves, so a room that rises to the top is one move.
QSet<qsizetype> rowsThatStay(const QList<qsizetype> &oldPositions) {
    // Patience sorting: tails[k] is the index (into oldPositions) of the smallest last
    // element of an increasing run of length k + 1.
    QList<qsizetype> tails;
    QList<qsizetype> before(oldPositions.size(), -1);
    for (qsizetype i = 0; i < oldPositions.size(); ++i) {
        const qsizetype value = oldPositions.at(i);
        const auto at =
            std::lower_bound(tails.begin(), tails.end(), value, [&](qsizetype index, qsizetype v) {
                return oldPositions.at(index) < v;
            });
        if (at != tails.begin()) {
            before[i] = *(at - 1);
        }
        if (at == tails.end()) {
            tails.append(i);
        } else {
            *at = i;
        }
    }
    QSet<qsizetype> stay;
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before.at(i)) {
        stay.insert(oldPositions.at(i));
    }
    return stay;
}

} // namespace

void ChatListModel::setRows(QList<ChatListRow> rows) {
    const qsizetype countBefore = rows_.size();
    QHash<QString, qsizetype> wanted;
    wanted.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        wanted.insert(rows.at(i).key, i);
    }
    if (wanted.size() != rows.size()) {
        // Keys that repeat cannot be followed row by row.
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        if (rows_.size() != countBefore) {
            emit countChanged();
        }
        return;
    }

    // Rows that went, in runs from the end so the positions in front stay valid.
    for (qsizetype end = rows_.size(); end > 0;) {
        if (wanted.contains(rows_.at(end - 1).key)) {
            --end;
            continue;
        }
        qsizetype first = end - 1;
        while (first > 0 && !wanted.contains(rows_.at(first - 1).key)) {
            --first;
        }
        beginRemoveRows({}, int(first), int(end - 1));
        rows_.remove(first, end - first);
        endRemoveRows();
        end = first;
    }

    // The kept rows in their new order, by their place in the old one.
    QHash<QString, qsizetype> kept;
    kept.reserve(rows_.size());
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        kept.insert(rows_.at(i).key, i);
    }
    QList<qsizetype> oldPositions;
    oldPositions.reserve(rows_.size());
    for (const ChatListRow &row : std::as_const(rows)) {
        if (const auto found = kept.constFind(row.key); found != kept.constEnd()) {
            oldPositions.append(*found);
        }
    }
    const QSet<qsizetype> stay = rowsThatStay(oldPositions);
    QSet<QString> stayKeys;
    for (const qsizetype position : stay) {
        stayKeys.insert(rows_.at(position).key);
    }

    // In the new order, each row that does not stay is moved (or inserted) right after the
    // row the new order puts before it.
    const auto positionOf = [this](const QString &key) {
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            if (rows_.at(i).key == key) {
                return i;
            }
        }
        return qsizetype(-1);
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString &key = rows.at(i).key;
        if (stayKeys.contains(key)) {
            continue;
        }
        const qsizetype target = i == 0 ? 0 : positionOf(rows.at(i - 1).key) + 1;
        if (!kept.contains(key)) {
            // New rows that follow each other come in one insertion.
            qsizetype end = i + 1;
            while (end < rows.size() && !kept.contains(rows.at(end).key)) {
                ++end;
            }
            beginInsertRows({}, int(target), int(target + end - i - 1));
            rows_.insert(target, end - i, ChatListRow());
            std::copy(rows.cbegin() + i, rows.cbegin() + end, rows_.begin() + target);
            endInsertRows();
            i = end - 1;
            continue;
        }
        const qsizetype from = positionOf(key);
        if (from == target) {
            continue;
        }
        beginMoveRows({}, int(from), int(from), {}, int(target));
        rows_.move(from, target > from ? target - 1 : target);
        endMoveRows();
    }

    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!(rows.at(i) == rows_.at(i))) {
            rows_[i] = rows.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    if (rows_.size() != countBefore) {
        emit countChanged();
    }
}

} // namespace zv
