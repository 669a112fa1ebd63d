#include "pages/chat/timeline_model.h"

#include "app/l10n.h"
#include "client/client.h"
#include "pages/chat/chat_read_state.h"
#include "pages/chat/date_separator_label.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/timeline.h"

#include <QRegularExpression>

namespace zv {

namespace {

const QString encryptedType = QStringLiteral("m.room.encrypted");
// Undisplayable loaded events beyond the oldest message that stop history loading by itself.
constexpr qsizetype historyLookahead = 50;
// Readers named in the row under the newest item; the rest are counted.
constexpr qsizetype maxSeenByNames = 3;

bool collapsible(const Event &event) {
    return isCollapsibleEvent(event) && event.type != encryptedType;
}

QString statusText(EventStatus status) {
    switch (status) {
    case EventStatus::error:
        return QStringLiteral("error");
    case EventStatus::sending:
        return QStringLiteral("sending");
    case EventStatus::sent:
        return QStringLiteral("sent");
    case EventStatus::synced:
        break;
    }
    return QStringLiteral("synced");
}

QString kindOf(const Event &event, qsizetype groupSize) {
    if (event.isRedacted()) {
        return QStringLiteral("redacted");
    }
    if (event.type == encryptedType) {
        return QStringLiteral("encrypted");
    }
    if (event.type == historyClearedType) {
        return QStringLiteral("historyClear");
    }
    if (isRtcNotification(event)) {
        return QStringLiteral("call");
    }
    if (event.type == QStringLiteral("m.sticker")) {
        return QStringLiteral("sticker");
    }
    if (event.type == QStringLiteral("m.room.message")) {
        if (groupSize > 1) {
            return QStringLiteral("album");
        }
        const QString msgtype = event.messageType();
        if (msgtype.startsWith(QStringLiteral("m."))) {
            const QString kind = msgtype.mid(2);
            static const QStringList known{QStringLiteral("text"),   QStringLiteral("emote"),
                                           QStringLiteral("notice"), QStringLiteral("image"),
                                           QStringLiteral("video"),  QStringLiteral("file"),
                                           QStringLiteral("audio")};
            if (known.contains(kind)) {
                return kind;
            }
        }
        return QStringLiteral("text");
    }
    if (event.stateKey) {
        return QStringLiteral("state");
    }
    return QStringLiteral("other");
}

class PickLocalizations : public EventLocalizations {
public:
    explicit PickLocalizations(bool thai)
        : thai_(thai) {}
    bool isThai() const override { return thai_; }
    QString unknownUser() const override {
        return (thai_ ? static_cast<const L10n &>(L10nTh::instance())
                      : static_cast<const L10n &>(L10nEn::instance()))
            .text(L10nKey::chatUnknownUser);
    }

private:
    bool thai_;
};

} // namespace

TimelineModel::TimelineModel(QObject *parent)
    : QAbstractListModel(parent) {}

void TimelineModel::clear() {
    beginResetModel();
    rows_.clear();
    timeline_.reset();
    endResetModel();
    emit countChanged();
    emit pagingChanged();
    refreshBottomRow();
}

void TimelineModel::reset(std::shared_ptr<Timeline> timeline, const VisibleEventsIndex &display,
                          const QSet<QString> &expandedRuns, const QString &ownUserId,
                          QDateTime now) {
    const PickLocalizations localizations(thai_);
    const auto &formatters = eventTypeTextFormatters();
    QHash<QString, QString> senderNames;
    QList<Row> rows;
    const qsizetype n = display.groups.size();
    rows.reserve(n);
    for (qsizetype g = 0; g < n; ++g) {
        const AlbumGroup &group = display.groups[g];
        const Event &first = group.events.first();
        const Event *older = g + 1 < n ? &display.groups[g + 1].events.first() : nullptr;
        const Event *newer = g > 0 ? &display.groups[g - 1].events.last() : nullptr;
        const Event shown = timeline ? first.displayVersion(*timeline) : first;

        Row row;
        row.itemKey = eventKey(group.events.last());
        row.kind = kindOf(first, group.events.size());
        row.eventId = first.eventId;
        row.eventType = first.type;
        row.msgtype =
            first.type == QStringLiteral("m.room.message") ? first.messageType() : QString();
        row.sender = first.sender;
        auto name = senderNames.constFind(first.sender);
        if (name == senderNames.constEnd() && first.room) {
            name = senderNames.insert(
                first.sender,
                displayName(first.room->memberOrPlaceholder(first.sender), localizations));
        }
        row.senderName = name != senderNames.constEnd() ? *name : first.sender;
        if (first.stateKey || isNonMessageEvent(first)) {
            const auto formatter = formatters.constFind(first.type);
            row.body = formatter != formatters.constEnd()
                           ? (*formatter)(shown, localizations, body(shown))
                           : body(shown);
        } else {
            row.body = withoutReplyFallback(body(shown));
            const QString html = formattedBody(shown);
            if (shown.content.value(QStringLiteral("format")).toString() ==
                QStringLiteral("org.matrix.custom.html")) {
                row.formattedBody = html;
            }
        }
        row.originServerTs = first.originServerTs.toMSecsSinceEpoch();
        row.status = statusText(first.status);
        row.isOwn = first.sender == ownUserId;

        const bool firstCollapsible = collapsible(first);
        row.foldToggle =
            firstCollapsible && older && collapsible(*older) && (!newer || !collapsible(*newer));
        row.folded = firstCollapsible && newer && collapsible(*newer) &&
                     !expandedRuns.contains(first.eventId);
        if (row.foldToggle) {
            row.foldExpanded = expandedRuns.contains(first.eventId);
            int count = 0;
            for (qsizetype k = g; k < n && collapsible(display.groups[k].events.first()); ++k) {
                ++count;
            }
            row.foldCount = count;
        }
        const bool newDay =
            first.type == QStringLiteral("m.room.create") || !older ||
            older->originServerTs.toLocalTime().date() != first.originServerTs.toLocalTime().date();
        row.showDateSeparator = newDay && !row.folded;
        if (row.showDateSeparator) {
            row.dateLabel = dateSeparatorLabel(first.originServerTs, now, thai_);
        }
        if (group.events.size() >= 2) {
            for (const Event &event : albumDisplayOrder(group)) {
                row.albumEvents.append(event.toJson().toVariantMap());
            }
        }
        QJsonObject json = first.toJson();
        json.insert(QStringLiteral("content"), shown.content);
        row.eventJson = json.toVariantMap();
        for (const Event &event : group.events) {
            row.eventIds.append(event.eventId);
            row.eventKeys.append(eventKey(event));
        }
        rows.append(std::move(row));
    }

    // New events arrive at the newest end and history at the oldest: insert there, so the
    // list keeps its position; anything else rebuilds.
    qsizetype prefix = -1;
    if (timeline == timeline_ && !rows_.isEmpty()) {
        for (qsizetype p = 0; p + rows_.size() <= rows.size(); ++p) {
            if (rows[p].itemKey == rows_.first().itemKey) {
                prefix = p;
                break;
            }
        }
        if (prefix >= 0) {
            for (qsizetype i = 0; i < rows_.size(); ++i) {
                if (rows[prefix + i].itemKey != rows_[i].itemKey) {
                    prefix = -1;
                    break;
                }
            }
        }
    }
    timeline_ = std::move(timeline);
    ownUserId_ = ownUserId;
    Client *client = timeline_ && timeline_->room ? timeline_->room->client : nullptr;
    if (client != syncSource_) {
        syncSource_ = client;
        syncSubscription_ =
            client ? client->onSync.listen(this, [this](const SyncUpdate &) { refreshBottomRow(); })
                   : Subscription();
    }
    loadsHistoryByItself_ = true;
    if (timeline_) {
        // Loading on its own stops once enough undisplayable events lie beyond the oldest
        // message, so a room of pure state noise does not page without end.
        const QList<Event> &loaded = timeline_->chunk.events;
        qsizetype oldestShown = -1;
        for (qsizetype i = loaded.size() - 1; i >= 0; --i) {
            if (!collapsible(loaded[i]) && display.eventIndex.contains(loaded[i].eventId)) {
                oldestShown = i;
                break;
            }
        }
        loadsHistoryByItself_ = oldestShown > loaded.size() - historyLookahead;
    }
    if (prefix < 0) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    } else {
        const qsizetype oldSize = rows_.size();
        const qsizetype suffix = rows.size() - prefix - oldSize;
        if (prefix > 0) {
            beginInsertRows({}, 0, int(prefix - 1));
            for (qsizetype i = 0; i < prefix; ++i) {
                rows_.insert(i, rows[i]);
            }
            endInsertRows();
        }
        for (qsizetype i = 0; i < oldSize; ++i) {
            rows_[prefix + i] = rows[prefix + i];
        }
        if (oldSize > 0) {
            emit dataChanged(index(int(prefix)), index(int(prefix + oldSize - 1)));
        }
        if (suffix > 0) {
            beginInsertRows({}, int(prefix + oldSize), int(rows.size() - 1));
            for (qsizetype i = prefix + oldSize; i < rows.size(); ++i) {
                rows_.append(rows[i]);
            }
            endInsertRows();
        }
    }
    emit countChanged();
    emit pagingChanged();
    refreshBottomRow();
}

void TimelineModel::refreshBottomRow() {
    QString seenBy;
    QString typing;
    Room *room = timeline_ ? timeline_->room : nullptr;
    if (room && timeline_->allowNewEvents) {
        const L10n &strings =
            thai_ ? static_cast<const L10n &>(L10nTh::instance()) : L10nEn::instance();
        const PickLocalizations localizations(thai_);
        if (!rows_.isEmpty()) {
            QStringList names;
            for (const EventReceipt &receipt :
                 eventReceipts(*room, rows_.first().eventId, ownUserId_)) {
                if (receipt.userId != ownUserId_) {
                    names.append(
                        displayName(room->memberOrPlaceholder(receipt.userId), localizations));
                }
            }
            if (names.size() > maxSeenByNames) {
                const qsizetype more = names.size() - maxSeenByNames;
                names = names.mid(0, maxSeenByNames);
                names.append(QStringLiteral("+%1").arg(more));
            }
            if (!names.isEmpty()) {
                seenBy = strings.text(L10nKey::chatSeenBy, {names.join(QStringLiteral(", "))});
            }
        }
        QList<RoomMember> typists;
        const QJsonValue ids = room->ephemerals.value(QStringLiteral("m.typing"))
                                   .content.value(QStringLiteral("user_ids"));
        for (const QJsonValue &id : ids.toArray()) {
            if (!id.isString()) {
                continue;
            }
            RoomMember member = room->memberOrPlaceholder(id.toString());
            const QString userId =
                member.userId().isEmpty() ? QStringLiteral("@unknown:unknown") : member.userId();
            if (userId != ownUserId_) {
                typists.append(member);
            }
        }
        if (typists.size() == 1) {
            typing = strings.text(L10nKey::chatListOneTyping,
                                  {displayName(typists.first(), localizations)});
        } else if (typists.size() == 2) {
            typing = strings.text(L10nKey::chatListTwoTyping,
                                  {displayName(typists.first(), localizations),
                                   displayName(typists.at(1), localizations)});
        } else if (typists.size() > 2) {
            typing = strings.text(
                L10nKey::chatListManyTyping,
                {displayName(typists.first(), localizations), QString::number(typists.size() - 1)});
        }
    }
    if (seenBy != seenByText_ || typing != typingText_) {
        seenByText_ = seenBy;
        typingText_ = typing;
        emit bottomRowChanged();
    }
}

int TimelineModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant TimelineModel::data(const QModelIndex &modelIndex, int role) const {
    if (!modelIndex.isValid() || modelIndex.row() >= rows_.size()) {
        return {};
    }
    const Row &row = rows_[modelIndex.row()];
    switch (role) {
    case ItemKeyRole:
        return row.itemKey;
    case KindRole:
        return row.kind;
    case EventIdRole:
        return row.eventId;
    case EventTypeRole:
        return row.eventType;
    case MsgtypeRole:
        return row.msgtype;
    case SenderRole:
        return row.sender;
    case SenderNameRole:
        return row.senderName;
    case Qt::DisplayRole:
    case BodyRole:
        return row.body;
    case FormattedBodyRole:
        return row.formattedBody;
    case OriginServerTsRole:
        return row.originServerTs;
    case StatusRole:
        return row.status;
    case IsOwnRole:
        return row.isOwn;
    case ShowDateSeparatorRole:
        return row.showDateSeparator;
    case DateLabelRole:
        return row.dateLabel;
    case FoldedRole:
        return row.folded;
    case FoldToggleRole:
        return row.foldToggle;
    case FoldExpandedRole:
        return row.foldExpanded;
    case FoldCountRole:
        return row.foldCount;
    case AlbumEventsRole:
        return row.albumEvents;
    case EventJsonRole:
        return row.eventJson;
    case SelectedRole:
        return std::any_of(row.eventIds.cbegin(), row.eventIds.cend(),
                           [&](const QString &id) { return selectedIds_.contains(id); });
    case HighlightedRole:
        return !highlightedEventId_.isEmpty() && row.eventIds.contains(highlightedEventId_);
    case ArrivingRole:
        return !arrivingKey_.isEmpty() && row.eventKeys.contains(arrivingKey_);
    default:
        return {};
    }
}

QHash<int, QByteArray> TimelineModel::roleNames() const {
    return {{ItemKeyRole, "itemKey"},
            {KindRole, "kind"},
            {EventIdRole, "eventId"},
            {EventTypeRole, "eventType"},
            {MsgtypeRole, "msgtype"},
            {SenderRole, "sender"},
            {SenderNameRole, "senderName"},
            {BodyRole, "body"},
            {FormattedBodyRole, "formattedBody"},
            {OriginServerTsRole, "originServerTs"},
            {StatusRole, "status"},
            {IsOwnRole, "isOwn"},
            {ShowDateSeparatorRole, "showDateSeparator"},
            {DateLabelRole, "dateLabel"},
            {FoldedRole, "folded"},
            {FoldToggleRole, "foldToggle"},
            {FoldExpandedRole, "foldExpanded"},
            {FoldCountRole, "foldCount"},
            {AlbumEventsRole, "albumEvents"},
            {EventJsonRole, "eventJson"},
            {SelectedRole, "selected"},
            {HighlightedRole, "highlighted"},
            {ArrivingRole, "arriving"}};
}

int TimelineModel::rowOfEvent(const QString &eventId) const {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_[i].eventIds.contains(eventId)) {
            return int(i);
        }
    }
    return -1;
}

QString TimelineModel::itemKeyAt(int row) const {
    return row >= 0 && row < rows_.size() ? rows_[row].itemKey : QString();
}

QString TimelineModel::eventIdAt(int row) const {
    return row >= 0 && row < rows_.size() ? rows_[row].eventId : QString();
}

QVariantMap TimelineModel::get(int row) const {
    QVariantMap map;
    if (row < 0 || row >= rows_.size()) {
        return map;
    }
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        map.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    }
    return map;
}

bool TimelineModel::loadsHistoryByItself() const {
    return timeline_ && loadsHistoryByItself_ && canRequestHistory() && !requestingHistory();
}

bool TimelineModel::canRequestHistory() const {
    if (!timeline_ || !timeline_->room) {
        return false;
    }
    const Room &room = *timeline_->room;
    if (room.membership != Membership::join && room.membership != Membership::leave) {
        return false;
    }
    const QList<Event> &events = timeline_->chunk.events;
    if (events.isEmpty() || !timeline_->storeHistoryExhausted) {
        return true;
    }
    return room.prevBatch.has_value() && !room.prevBatch->isEmpty() &&
           events.last().type != QStringLiteral("m.room.create");
}

bool TimelineModel::requestingHistory() const {
    return timeline_ && timeline_->isRequestingHistory;
}

bool TimelineModel::atLiveEnd() const {
    return !timeline_ || timeline_->allowNewEvents;
}

bool TimelineModel::requestingFuture() const {
    return timeline_ && timeline_->isRequestingFuture;
}

void TimelineModel::setSelectedIds(const QSet<QString> &ids) {
    if (ids == selectedIds_) {
        return;
    }
    selectedIds_ = ids;
    emitRoleChanged(SelectedRole);
}

void TimelineModel::setHighlightedEventId(const QString &eventId) {
    if (eventId == highlightedEventId_) {
        return;
    }
    highlightedEventId_ = eventId;
    emitRoleChanged(HighlightedRole);
}

void TimelineModel::setArrivingKey(const QString &key) {
    if (key == arrivingKey_) {
        return;
    }
    arrivingKey_ = key;
    emitRoleChanged(ArrivingRole);
}

void TimelineModel::emitRoleChanged(int role) {
    if (!rows_.isEmpty()) {
        emit dataChanged(index(0), index(int(rows_.size() - 1)), {role});
    }
}

} // namespace zv
