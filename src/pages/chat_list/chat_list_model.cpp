#include "pages/chat_list/chat_list_model.h"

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
            {OpacityRole, "rowOpacity"}};
}

void ChatListModel::setRows(QList<ChatListRow> rows) {
    bool sameKeys = rows.size() == rows_.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i) {
        sameKeys = rows.at(i).key == rows_.at(i).key;
    }
    if (!sameKeys) {
        // Rows came, went or moved: the view builds its delegates anew.
        const bool countChanges = rows.size() != rows_.size();
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        if (countChanges) {
            emit countChanged();
        }
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!(rows.at(i) == rows_.at(i))) {
            rows_[i] = rows.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
}

} // namespace zv
