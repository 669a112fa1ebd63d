/*
 * Presents a timeline's visible events as a flat Qt list model with the newest item at row 0. Each
 * reset() works out a small memo per item holding what its row depends on, compares it with the
 * previous list, and then either inserts at the two ends and signals changed rows or rebuilds the
 * whole list. Full rows are built from groups_ and the memo when a role needs them, and a bounded
 * cache keeps them until the memo differs. Selection, highlight, arrival and render counts live
 * outside the memo and signal their own roles. The readers and typists under the newest item are
 * kept apart from the rows and are refreshed after each reset and on each sync. Flag context and
 * item settings are merely stored by their setters, so they must be set before the reset() that is
 * to use them.
 */
#include "pages/chat/timeline_model.h"

#include "api/matrix_names.h"
#include "client/client.h"
#include "message_view/message_actions.h"
#include "message_view/message_item_kind.h"
#include "pages/chat/chat_read_state.h"
#include "pages/chat/date_separator_label.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/timeline.h"
#include "services/l10n.h"

#include <QRegularExpression>

#include <algorithm>

namespace zv {

namespace {

// Undisplayable loaded events beyond the oldest message that stop history loading by itself.
constexpr qsizetype historyLookahead = 50;
// Readers named in the row under the newest item; the rest are counted.
constexpr qsizetype maxSeenByNames = 3;
// Readers past this number add to the "more" count instead of getting an avatar.
constexpr qsizetype maxSeenByAvatars = 7;

// Encrypted events are kept out even when isCollapsibleEvent() accepts them, so they neither fold
// into a run nor count as noise when history loading is decided.
bool collapsible(const Event &event) {
    return isCollapsibleEvent(event) && event.type != eventType::roomEncrypted;
}

// The synced case leaves the switch and shares the final return, which also answers for a value
// outside the enum.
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

// The unsigned stage of a file that is still being sent.
const QString fileSendingStatusKey = QStringLiteral("com.tamrisk.tamrisksdk.file_sending_status");

// A deep hash of what the event's JSON form holds, without building that form.
size_t jsonHash(const Event &event, size_t seed) {
    // Whether a state key exists is hashed apart from its value, so an event with an empty state
    // key differs from one with none.
    seed = qHashMulti(seed, event.type, event.eventId, event.sender,
                      event.originServerTs.toMSecsSinceEpoch(), event.stateKey.has_value(),
                      event.stateKey.value_or(QString()), event.roomId.value_or(QString()),
                      event.redacts.value_or(QString()));
    seed = qHash(event.content, seed);
    if (event.unsignedData) {
        seed = qHash(*event.unsignedData, seed);
    }
    if (event.originalSource) {
        seed = qHash(event.originalSource->toJson(), seed);
    }
    return seed;
}

// Chains each relation type and its events into the seed, so a new edit or reaction changes the
// fingerprint of the item it belongs to. An event without relations hands the seed back unchanged.
size_t relationsHash(const Timeline &timeline, const QString &eventId, size_t seed) {
    const auto found = timeline.relations.constFind(eventId);
    if (found == timeline.relations.constEnd()) {
        return seed;
    }
    for (auto type = found->cbegin(); type != found->cend(); ++type) {
        seed = qHash(type.key(), seed);
        for (const Event &related : type.value()) {
            seed = jsonHash(related, seed);
        }
    }
    return seed;
}

// What an item shows of one event beyond its own JSON: send status, file stage, edits and
// reactions, the sender's member state, the room being direct.
struct FingerprintContext {
    // The pointers are borrowed for one reset() and may be null: without a timeline no relations
    // are hashed, and without a room each member hash is 0.
    const Timeline *timeline = nullptr;
    Room *room = nullptr;
    bool direct = false;
    // Member hashes by user ID, so a sender with many events has the member state serialised once
    // per reset.
    QHash<QString, size_t> memberHashes;

    // A sender without member state gets 0, and that result is remembered too, so the room is not
    // asked again.
    size_t memberHash(const QString &userId) {
        auto found = memberHashes.constFind(userId);
        if (found == memberHashes.constEnd()) {
            const RoomEvent *member =
                room ? room->stateEvent(eventType::roomMember, userId) : nullptr;
            found = memberHashes.insert(userId, member ? qHash(member->toJson()) : 0);
        }
        return *found;
    }

    size_t eventHash(const Event &event, size_t seed) {
        seed = jsonHash(event, seed);
        const QString stage = event.unsignedData
                                  ? event.unsignedData->value(fileSendingStatusKey).toString()
                                  : QString();
        seed = qHashMulti(seed, eventStatusCode(event.status), stage);
        if (timeline) {
            seed = relationsHash(*timeline, event.eventId, seed);
            // Relations can be filed under the transaction ID as well as the event ID, so both are
            // looked up.
            if (const std::optional<QString> transactionId = event.transactionId()) {
                seed = relationsHash(*timeline, *transactionId, seed);
            }
        }
        // The sender's member state is mixed in because the row shows a display name, which can
        // change while the event itself stays the same.
        return qHashMulti(seed, memberHash(event.sender), direct);
    }
};

// The group's content, each event followed by the case attachments folded into it; worked
// out once per item and index.
size_t groupFingerprint(const VisibleEventsIndex &display, qsizetype g, const QString &itemKey,
                        FingerprintContext &context) {
    // The hash is stored in the index itself, although that is passed as const. A later reset()
    // with the same index gets the stored value, so changed content shows up through an index that
    // has no entry for this key yet.
    if (const auto found = display.itemHashes.constFind(itemKey);
        found != display.itemHashes.constEnd()) {
        return *found;
    }
    size_t seed = 0;
    for (const Event &event : display.groups[g].events) {
        seed = context.eventHash(event, seed);
        if (const auto attachments = display.caseAttachments.constFind(event.eventId);
            attachments != display.caseAttachments.constEnd()) {
            for (const Event &attachment : *attachments) {
                seed = context.eventHash(attachment, seed);
            }
        }
    }
    display.itemHashes.insert(itemKey, seed);
    return seed;
}

// What a neighbouring item contributes to an item: its sender, kind and day.
size_t neighbourHash(const Event *event) {
    return qHashMulti(1, eventKey(*event), event->sender, event->type,
                      event->originServerTs.toMSecsSinceEpoch(), foldsIntoRun(*event));
}

} // namespace

// Both tests must hold: the event may be collapsed, and it is drawn as an info row. The fold logic
// in reset() relies on this answer for the first and last event of each group.
bool foldsIntoRun(const Event &event) {
    return collapsible(event) && messageItemKind(event) == MessageItemKind::InfoRow;
}

TimelineModel::TimelineModel(QObject *parent)
    : QAbstractListModel(parent) {}

// Drops the timeline and everything derived from it, but leaves selection, highlight, arriving
// key, flag context and settings as they are. With timeline_ empty, the closing refreshBottomRow()
// blanks the readers and typists.
void TimelineModel::clear() {
    beginResetModel();
    items_.clear();
    groups_.clear();
    groupIndex_.clear();
    keyIndex_.clear();
    timeline_.reset();
    lastTimeline_ = nullptr;
    lastNewestId_.reset();
    entryKeys_.clear();
    renderedCounts_.clear();
    resetCache();
    endResetModel();
    emit countChanged();
    emit pagingChanged();
    refreshBottomRow();
}

// cache_ and cacheOrder_ have to be emptied together, since each cached entry holds an iterator
// into the order list.
void TimelineModel::resetCache() {
    cache_.clear();
    cacheOrder_.clear();
    allRows_.reset();
}

// Each group in display must hold at least one event, because first() and last() are read without
// a check. The steps run in order: entry animations, cache pruning, memos, matching against the
// old list, then the model signals.
void TimelineModel::reset(std::shared_ptr<Timeline> timeline, const VisibleEventsIndex &display,
                          const QSet<QString> &expandedRuns, const QString &ownUserId,
                          QDateTime now) {
    // Another timeline object, told apart by its address, starts afresh: without this, its first
    // events would be compared with the newest event of the previous timeline.
    if (timeline.get() != lastTimeline_) {
        lastTimeline_ = timeline.get();
        lastNewestId_.reset();
        entryKeys_.clear();
        renderedCounts_.clear();
        resetCache();
    }
    const qsizetype n = display.groups.size();

    // Messages that arrived at the newest end while the user sits there rise in, once.
    const std::optional<QString> newest =
        display.events.isEmpty() ? std::nullopt : std::optional(display.events.first().eventId);
    // The previous newest event must still be present with something newer in front of it. If it
    // has gone, the lookup gives -1 and nothing animates. With three new single-event groups ahead
    // of it, the loop marks those three and stops at the group that holds the old newest event, so
    // a message joining that group does not animate it again.
    if (lastNewestId_ && lastNewestId_ != newest && nearNewestEnd_ && timeline &&
        timeline->allowNewEvents && display.eventIndex.value(*lastNewestId_, -1) > 0) {
        for (const AlbumGroup &group : display.groups) {
            if (std::any_of(group.events.cbegin(), group.events.cend(),
                            [&](const Event &event) { return event.eventId == *lastNewestId_; })) {
                break;
            }
            entryKeys_.insert(eventKey(group.events.last()));
        }
    }
    lastNewestId_ = newest;

    // Rows for items that left the display are dropped. The order entry goes first, because its
    // iterator is stored in the cache entry erased right after.
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (display.keyIndex.contains(it->first)) {
            ++it;
        } else {
            cacheOrder_.erase(it->second.order);
            it = cache_.erase(it);
        }
    }

    Room *room = timeline ? timeline->room : nullptr;
    FingerprintContext context;
    context.timeline = timeline.get();
    context.room = room;
    context.direct = room && room->directChatPartnerId().has_value();
    // Without a configured account list, the page's own user stands in as the single account for
    // the flags.
    const QStringList accounts =
        accountUserIds_.isEmpty() ? QStringList{ownUserId} : accountUserIds_;
    const QDate today = now.toLocalTime().date();
    // What each group shows its neighbours, worked out once per group.
    struct Edge {
        // Index 0 is the newest group and events inside a group also run newest first. A group
        // therefore meets its newer neighbour at first() and its older neighbour at last().
        bool firstCollapsible = false;
        bool lastCollapsible = false;
        QDate firstDay;
        size_t firstHash = 0;
        size_t lastHash = 0;
    };
    QList<Edge> edges(n);
    for (qsizetype g = 0; g < n; ++g) {
        const QList<Event> &events = display.groups[g].events;
        Edge &edge = edges[g];
        edge.firstCollapsible = foldsIntoRun(events.first());
        edge.firstDay = events.first().originServerTs.toLocalTime().date();
        edge.firstHash = neighbourHash(&events.first());
        // In a group of one, both edges are the same event, so its values are reused instead of
        // being hashed again.
        if (events.size() == 1) {
            edge.lastCollapsible = edge.firstCollapsible;
            edge.lastHash = edge.firstHash;
        } else {
            edge.lastCollapsible = foldsIntoRun(events.last());
            edge.lastHash = neighbourHash(&events.last());
        }
    }
    QList<Item> items;
    items.reserve(n);
    for (qsizetype g = 0; g < n; ++g) {
        const AlbumGroup &group = display.groups[g];
        const Event &first = group.events.first();
        const Edge *older = g + 1 < n ? &edges[g + 1] : nullptr;
        const Edge *newer = g > 0 ? &edges[g - 1] : nullptr;

        Item item;
        // Keyed by the oldest event of the group, so the key stays the same when a newer event
        // joins at the front.
        item.itemKey = eventKey(group.events.last());
        ItemMemo &memo = item.memo;
        memo.timeline = timeline.get();
        memo.fingerprint = groupFingerprint(display, g, item.itemKey, context);
        // Neighbours are part of the memo, so an item is refreshed when the event next to it
        // changes even if its own content did not.
        memo.older = older ? older->firstHash : 0;
        memo.newer = newer ? newer->lastHash : 0;
        const bool firstCollapsible = edges[g].firstCollapsible;
        // The toggle sits on the newest item of a run of at least two. For groups M, s1, s2, s3, M
        // from newest to oldest, where the s items fold, s1 gets the toggle and s2 and s3 are
        // folded; a lone s between two messages gets neither.
        memo.foldToggle = firstCollapsible && older && older->firstCollapsible &&
                          (!newer || !newer->lastCollapsible);
        // Expansion is looked up per item by its first event's ID, so opening a run takes the IDs
        // of its folded items in expandedRuns, not just that of the toggle.
        memo.expanded = expandedRuns.contains(first.eventId);
        memo.folded = firstCollapsible && newer && newer->lastCollapsible && !memo.expanded;
        if (memo.foldToggle) {
            int count = 0;
            // Counts from the toggle towards older items and includes the toggle itself, so s1,
            // s2, s3 give 3.
            for (qsizetype k = g; k < n && edges[k].firstCollapsible; ++k) {
                ++count;
            }
            memo.foldCount = count;
        }
        // The oldest loaded item counts as a new day because nothing older is there to compare
        // with; once older history of the same local day arrives, it loses its separator.
        const bool newDay =
            first.type == eventType::roomCreate || !older || older->firstDay != edges[g].firstDay;
        memo.showDateSeparator = newDay && !memo.folded;
        if (memo.showDateSeparator) {
            // The current day enters the memo just for items with a separator, so a reset after
            // midnight rebuilds those labels and leaves the other rows cached.
            memo.labelDay = today;
        }
        memo.isOwn = first.sender == ownUserId;
        // Rows hold localised text, so a change of language has to make the memo differ.
        memo.language = L10n::instance().language();
        if (room) {
            memo.flags = TimelineItemFlags::forEvent(first, *room, hasLeftRoom_, accounts,
                                                     group.events.size());
            // timeline can be dereferenced here because room is non-null only when it came from
            // the timeline.
            memo.flags.menuRetry = !failedSendsOf(first, *timeline).isEmpty();
        }
        memo.settings = itemSettings_;
        items.append(std::move(item));
    }

    // New events arrive at the newest end and history at the oldest: insert there, so the
    // list keeps its position; anything else rebuilds.
    qsizetype prefix = -1;
    // Looks for the whole old list as one unbroken stretch of the new one. Old C, B, A inside new
    // E, D, C, B, A, Z gives prefix 2. A shorter new list, or a key removed or added in the
    // middle, leaves prefix at -1 and leads to a model reset.
    if (timeline == timeline_ && !items_.isEmpty()) {
        for (qsizetype p = 0; p + items_.size() <= items.size(); ++p) {
            if (items[p].itemKey == items_.first().itemKey) {
                prefix = p;
                break;
            }
        }
        if (prefix >= 0) {
            for (qsizetype i = 0; i < items_.size(); ++i) {
                if (items[prefix + i].itemKey != items_[i].itemKey) {
                    prefix = -1;
                    break;
                }
            }
        }
    }
    // The parameter is empty after this move, so the comparison with timeline_ had to come earlier
    // and the code below must use the member.
    timeline_ = std::move(timeline);
    ownUserId_ = ownUserId;
    now_ = now;
    allRows_.reset();
    senderNames_.clear();
    Client *client = timeline_ && timeline_->room ? Client::of(*timeline_->room) : nullptr;
    // The listener is replaced when the client changes, not on each reset. It lets receipts and
    // typing notices that come with a sync update the bottom row without a new reset().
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
        // Walks from the oldest loaded event towards newer ones and stops at the first that is
        // both displayed and not collapsible.
        for (qsizetype i = loaded.size() - 1; i >= 0; --i) {
            if (!collapsible(loaded[i]) && display.eventIndex.contains(loaded[i].eventId)) {
                oldestShown = i;
                break;
            }
        }
        // With 100 events loaded, an oldest message at index 60 keeps loading going (60 > 50),
        // while one at index 40 stops it. When no message is found the index is -1, so loading
        // goes on up to 48 events (-1 > -2) and stops at 49.
        loadsHistoryByItself_ = oldestShown > loaded.size() - historyLookahead;
    }
    if (prefix < 0) {
        beginResetModel();
        groups_ = display.groups;
        groupIndex_ = display.groupIndex;
        keyIndex_ = display.keyIndex;
        items_ = std::move(items);
        endResetModel();
    } else {
        // data() reads items_ and groups_ at the same row, so the groups are put in place before
        // the inserted rows are announced as finished.
        groups_ = display.groups;
        groupIndex_ = display.groupIndex;
        keyIndex_ = display.keyIndex;
        const qsizetype oldSize = items_.size();
        // Counts the rows to add at the oldest end: 6 new items, prefix 2 and 3 old ones leave 1.
        const qsizetype suffix = items.size() - prefix - oldSize;
        if (prefix > 0) {
            beginInsertRows({}, 0, int(prefix - 1));
            // Opens the gap in one move and then fills it. The items must be complete before
            // endInsertRows(), as views may read them during that signal.
            items_.insert(0, prefix, Item());
            for (qsizetype i = 0; i < prefix; ++i) {
                items_[i] = items[i];
            }
            endInsertRows();
        }
        QList<int> changed;
        // After the front insertion, old items sit at the same positions in items_ and items.
        // Their keys were matched above, so the memo is all that can differ.
        for (qsizetype i = prefix; i < prefix + oldSize; ++i) {
            if (!(items_[i].memo == items[i].memo)) {
                items_[i].memo = items[i].memo;
                changed.append(int(i));
            }
        }
        emitRowsChanged(changed);
        if (suffix > 0) {
            // Continuing the example of prefix 2 and 3 old rows in a list of 6, the range is row 5
            // to row 5.
            beginInsertRows({}, int(prefix + oldSize), int(items.size() - 1));
            for (qsizetype i = prefix + oldSize; i < items.size(); ++i) {
                items_.append(items[i]);
            }
            endInsertRows();
        }
    }
    emit countChanged();
    emit pagingChanged();
    refreshBottomRow();
}

// Returns the cached row, rebuilding it when its memo no longer equals the item's. The reference
// points into cache_, so it must be used before another call can rebuild or evict that entry.
const TimelineModel::Row &TimelineModel::rowAt(qsizetype row) const {
    const Item &item = items_[row];
    auto found = cache_.find(item.itemKey);
    if (found != cache_.end()) {
        // Marks the entry as most recently used. splice() relinks the list node without
        // invalidating it, so the iterator kept in the cache entry remains correct.
        cacheOrder_.splice(cacheOrder_.end(), cacheOrder_, found->second.order);
        if (!(found->second.memo == item.memo)) {
            found->second.memo = item.memo;
            found->second.row = buildRow(row);
        }
        return found->second.row;
    }
    // The key has to be in the list before the entry is made, because the entry stores the
    // iterator to this last node.
    cacheOrder_.push_back(item.itemKey);
    found = cache_
                .emplace(item.itemKey,
                         CachedItem{item.memo, buildRow(row), std::prev(cacheOrder_.end())})
                .first;
    // Evicts the least recently used row. The new key is at the back, so the row about to be
    // returned stays as long as the limit is at least 1.
    if (cache_.size() > size_t(maxCachedItems)) {
        cache_.erase(cacheOrder_.front());
        cacheOrder_.pop_front();
    }
    return found->second.row;
}

// Needs items_ and groups_ to line up at g. Whatever it reads that can change between resets
// should also be covered by ItemMemo, or rowAt() will go on returning the old row.
TimelineModel::Row TimelineModel::buildRow(qsizetype g) const {
    const AppEventLocalizations localizations;
    const AlbumGroup &group = groups_[g];
    const ItemMemo &memo = items_[g].memo;
    const Event &first = group.events.first();
    // The version to display, with edits applied, supplies the texts and content; identity,
    // sender, time and status come from the original event.
    const Event shown = timeline_ ? first.displayVersion(*timeline_) : first;

    Row row;
    row.itemKey = items_[g].itemKey;
    row.kind = timelineItemKindName(timelineItemKind(first, group.events.size()));
    row.eventId = first.eventId;
    row.eventType = first.type;
    row.msgtype = first.type == eventType::roomMessage ? first.messageType() : QString();
    row.sender = first.sender;
    row.senderName = first.room
                         ? displayName(first.room->memberOrPlaceholder(first.sender), localizations)
                         : first.sender;
    if (first.stateKey || isNonMessageEvent(first)) {
        row.body =
            historyClearedText(shown, localizations).value_or(toDisplayText(shown, localizations));
    } else {
        row.body = bodyText(shown, {.hideReply = true});
        const QString html = formattedBody(shown);
        // The HTML is passed on only when the content declares the custom HTML format; otherwise
        // formattedBody stays empty and the plain body remains.
        if (shown.content.value(QStringLiteral("format")).toString() == messageFormat::customHtml) {
            row.formattedBody = html;
        }
    }
    row.originServerTs = first.originServerTs.toMSecsSinceEpoch();
    row.status = statusText(first.status);
    row.isOwn = memo.isOwn;
    row.foldToggle = memo.foldToggle;
    row.folded = memo.folded;
    row.foldExpanded = memo.foldToggle && memo.expanded;
    row.foldCount = memo.foldCount;
    row.showDateSeparator = memo.showDateSeparator;
    if (row.showDateSeparator) {
        row.dateLabel = dateSeparatorLabel(first.originServerTs, now_);
    }
    if (group.events.size() >= 2) {
        for (const Event &event : albumDisplayOrder(group)) {
            row.albumEvents.append(event.toJson().toVariantMap());
        }
    }
    // The original event's JSON with the displayed content put in, so an edited message keeps its
    // own ID, sender and time but carries the new text.
    QJsonObject json = first.toJson();
    json.insert(QStringLiteral("content"), shown.content);
    row.eventJson = json.toVariantMap();
    for (const Event &event : group.events) {
        row.eventIds.append(event.eventId);
        row.eventKeys.append(eventKey(event));
    }
    row.flags = memo.flags;
    return row;
}

// Builds all rows directly, without touching the bounded cache, and keeps the list until reset()
// or resetCache() discards it.
const QList<TimelineModel::Row> &TimelineModel::rows() const {
    if (!allRows_) {
        QList<Row> rows;
        rows.reserve(items_.size());
        for (qsizetype i = 0; i < items_.size(); ++i) {
            rows.append(buildRow(i));
        }
        allRows_ = std::move(rows);
    }
    return *allRows_;
}

// Gathers everything into locals first, then compares them with the members, so a sync that
// changes nothing here emits no signal. Without a room, or away from the live end, the locals stay
// at their defaults and the row is emptied.
void TimelineModel::refreshBottomRow() {
    QString seenBy;
    QString typing;
    QString typingName;
    QVariantList avatars;
    int more = 0;
    bool ownMessage = false;
    Room *room = timeline_ ? timeline_->room : nullptr;
    if (room && timeline_->allowNewEvents) {
        const AppEventLocalizations localizations;
        if (!groups_.isEmpty()) {
            // Readers and the side of the row both go by the page's own account.
            const Event &newest = groups_.first().events.first();
            ownMessage = newest.sender == ownUserId_;
            int readers = 0;
            for (const EventReceipt &receipt : eventReceipts(*room, newest.eventId, ownUserId_)) {
                const QString userId =
                    receipt.userId.isEmpty() ? QStringLiteral("@unknown:unknown") : receipt.userId;
                // Neither the page's own account nor the author of the newest event gets a reader
                // avatar.
                if (userId == ownUserId_ || userId == newest.sender) {
                    continue;
                }
                // Counting goes on past the limit so that the rest can be given as a number: 9
                // readers yield 7 avatars and a "more" of 2.
                if (++readers > maxSeenByAvatars) {
                    continue;
                }
                const RoomMember member = room->memberOrPlaceholder(userId);
                const std::optional<QUrl> avatar = member.avatarUrl();
                avatars.append(QVariantMap{
                    {QStringLiteral("userId"), userId},
                    {QStringLiteral("name"), displayName(member, localizations)},
                    {QStringLiteral("avatarUrl"), avatar ? avatar->toString() : QString()}});
            }
            more = std::max(0, readers - int(maxSeenByAvatars));
            QStringList names;
            for (const EventReceipt &receipt :
                 eventReceipts(*room, groups_.first().events.first().eventId, ownUserId_)) {
                if (receipt.userId != ownUserId_) {
                    names.append(
                        displayName(room->memberOrPlaceholder(receipt.userId), localizations));
                }
            }
            // Five names become the first three followed by "+2". This inner variable hides the
            // outer one, which belongs to the avatars.
            if (names.size() > maxSeenByNames) {
                const qsizetype more = names.size() - maxSeenByNames;
                names = names.mid(0, maxSeenByNames);
                names.append(QStringLiteral("+%1").arg(more));
            }
            if (!names.isEmpty()) {
                seenBy = qtTrId("chatSeenBy").arg(names.join(QStringLiteral(", ")));
            }
        }
        QList<RoomMember> typists;
        const QJsonValue ids =
            room->ephemerals().value(eventType::typing).content.value(QStringLiteral("user_ids"));
        // The IDs come from event content, so entries that are not strings are skipped; a missing
        // list becomes an empty array and shows no typists.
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
        if (!typists.isEmpty()) {
            typingName = displayName(typists.first(), localizations);
        }
        if (typists.size() == 1) {
            typing = qtTrId("chatListOneTyping").arg(displayName(typists.first(), localizations));
        } else if (typists.size() == 2) {
            typing = qtTrId("chatListTwoTyping")
                         .arg(displayName(typists.first(), localizations),
                              displayName(typists.at(1), localizations));
        } else if (typists.size() > 2) {
            // From three typists on, the text takes the first name and the number of the others:
            // four typists give the name and 3.
            typing = qtTrId("chatListManyTyping")
                         .arg(displayName(typists.first(), localizations),
                              QString::number(typists.size() - 1));
        }
    }
    if (seenBy != seenByText_ || typing != typingText_ || typingName != typingName_ ||
        avatars != seenByAvatars_ || more != seenByMore_ || ownMessage != seenByOwnMessage_) {
        seenByAvatars_ = std::move(avatars);
        seenByMore_ = more;
        seenByOwnMessage_ = ownMessage;
        seenByText_ = seenBy;
        typingText_ = typing;
        typingName_ = typingName;
        emit bottomRowChanged();
    }
}

// A flat list: rows exist only under the invalid root index, and an item has no children.
int TimelineModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

// Cheap roles are answered first from the item, its events and the sets kept beside them; the
// second switch needs the full row and may build it through rowAt(). State that changes often
// belongs in the first switch, as it is not part of the cached row.
QVariant TimelineModel::data(const QModelIndex &modelIndex, int role) const {
    if (!modelIndex.isValid() || modelIndex.row() >= items_.size()) {
        return {};
    }
    const qsizetype r = modelIndex.row();
    const Item &item = items_[r];
    const QList<Event> &events = groups_[r].events;
    // Answered without building the row.
    switch (role) {
    case ItemKeyRole:
        return item.itemKey;
    case EventIdRole:
        return events.first().eventId;
    case SelectedRole:
        return std::any_of(events.cbegin(), events.cend(), [&](const Event &event) {
            return selectedIds_.contains(event.eventId);
        });
    // Sums over the events of the group: an album of three with counts 1, 0 and 2 reports 3, and
    // an event never marked adds 0.
    case RenderedRole: {
        int count = 0;
        for (const Event &event : events) {
            count += renderedCounts_.value(event.eventId);
        }
        return count;
    }
    case HighlightedRole:
        return !highlightedEventId_.isEmpty() &&
               std::any_of(events.cbegin(), events.cend(), [&](const Event &event) {
                   return event.eventId == highlightedEventId_;
               });
    case ArrivingRole:
        return !arrivingKey_.isEmpty() && keyIndex_.value(arrivingKey_, -1) == r;
    case FoldedRole:
        return item.memo.folded;
    case CanEditRole:
        return item.memo.flags.canEdit;
    case CanPinRole:
        return item.memo.flags.canPin;
    case NotRedactedRole:
        return item.memo.flags.notRedacted;
    case CanSendRole:
        return item.memo.flags.canSend;
    case FlagsRole:
        return QVariant::fromValue(item.memo.flags);
    default:
        break;
    }
    const Row &row = rowAt(r);
    switch (role) {
    case KindRole:
        return row.kind;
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
    default:
        return {};
    }
}

// get() walks this table, so a role left out here is missing from its maps as well as from
// delegates.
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
            {RenderedRole, "rendered"},
            {ArrivingRole, "arriving"},
            {CanEditRole, "canEdit"},
            {CanPinRole, "canPin"},
            {NotRedactedRole, "notRedacted"},
            {CanSendRole, "canSend"},
            {FlagsRole, "flags"}};
}

// groupIndex_ may lead to a group whose own events do not include the ID, which gives -1 here.
// rowsOfEventIds() has no such check and still reports that row.
int TimelineModel::rowOfEvent(const QString &eventId) const {
    const int g = groupIndex_.value(eventId, -1);
    if (g < 0 || g >= groups_.size()) {
        return -1;
    }
    const QList<Event> &events = groups_[g].events;
    return std::any_of(events.cbegin(), events.cend(),
                       [&](const Event &event) { return event.eventId == eventId; })
               ? g
               : -1;
}

QString TimelineModel::itemKeyAt(int row) const {
    return row >= 0 && row < items_.size() ? items_[row].itemKey : QString();
}

QString TimelineModel::eventIdAt(int row) const {
    return row >= 0 && row < groups_.size() ? groups_[row].events.first().eventId : QString();
}

// Reads every named role through data(), so it builds the full row if it is not cached. A row out
// of range gives an empty map.
QVariantMap TimelineModel::get(int row) const {
    QVariantMap map;
    if (row < 0 || row >= items_.size()) {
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

// With nothing loaded, or while the local store may still have older events, a request is possible
// without a pagination token. After that it takes a non-empty token and an oldest event that is
// not the room's creation, since nothing comes before that.
bool TimelineModel::canRequestHistory() const {
    if (!timeline_ || !timeline_->room) {
        return false;
    }
    const Room &room = *timeline_->room;
    if (room.membership() != Membership::join && room.membership() != Membership::leave) {
        return false;
    }
    const QList<Event> &events = timeline_->chunk.events;
    if (events.isEmpty() || !timeline_->storeHistoryExhausted) {
        return true;
    }
    return room.prevBatch().has_value() && !room.prevBatch()->isEmpty() &&
           events.last().type != eventType::roomCreate;
}

bool TimelineModel::requestingHistory() const {
    return timeline_ && timeline_->isRequestingHistory;
}

// Having no timeline counts as being at the live end.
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
    // The IDs whose state differs, taken before the old set is overwritten: going from {a, b} to
    // {b, c} gives {a, c}, and b's row is not signalled.
    const QSet<QString> flipped = (ids - selectedIds_) | (selectedIds_ - ids);
    selectedIds_ = ids;
    emitRowsChanged(rowsOfEventIds(flipped), {SelectedRole});
}

void TimelineModel::setHighlightedEventId(const QString &eventId) {
    if (eventId == highlightedEventId_) {
        return;
    }
    const QSet<QString> flipped{highlightedEventId_, eventId};
    // The new value is stored before the signal, because views read the role back while handling
    // it.
    highlightedEventId_ = eventId;
    emitRowsChanged(rowsOfEventIds(flipped), {HighlightedRole});
}

// An event with no row is ignored. Counts last until clear() or a reset() with another timeline.
void TimelineModel::markRendered(const QString &eventId) {
    const QList<int> rows = rowsOfEventIds({eventId});
    if (rows.isEmpty()) {
        return;
    }
    ++renderedCounts_[eventId];
    emitRowsChanged(rows, {RenderedRole});
}

void TimelineModel::setArrivingKey(const QString &key) {
    if (key == arrivingKey_) {
        return;
    }
    QList<int> rows;
    // Both the item that loses the state and the one that gains it need a signal; a key without a
    // row is left out.
    for (const QString &flipped : {arrivingKey_, key}) {
        if (const int row = keyIndex_.value(flipped, -1); row >= 0 && row < items_.size()) {
            rows.append(row);
        }
    }
    arrivingKey_ = key;
    emitRowsChanged(rows, {ArrivingRole});
}

// Stores the values without a signal; the flags in the memos follow at the next reset().
void TimelineModel::setFlagsContext(bool hasLeftRoom, const QStringList &accountUserIds) {
    hasLeftRoom_ = hasLeftRoom;
    accountUserIds_ = accountUserIds;
}

void TimelineModel::setItemSettings(const TimelineItemSettings &settings) {
    itemSettings_ = settings;
}

// reset() reads this to decide whether newly arrived items get an entry animation.
void TimelineModel::setNearNewestEnd(bool near) {
    if (near == nearNewestEnd_) {
        return;
    }
    nearNewestEnd_ = near;
    emit nearNewestEndChanged();
}

// True once per marked key, as asking removes it, so a delegate created again for the same item
// does not replay the animation.
bool TimelineModel::takeEntryAnimation(const QString &itemKey) {
    return entryKeys_.remove(itemKey);
}

// The result is unsorted and can repeat a row when two IDs share a group; emitRowsChanged() puts
// both right.
QList<int> TimelineModel::rowsOfEventIds(const QSet<QString> &ids) const {
    QList<int> rows;
    for (const QString &id : ids) {
        if (const int row = groupIndex_.value(id, -1); row >= 0 && row < items_.size()) {
            rows.append(row);
        }
    }
    return rows;
}

// Joins neighbouring rows into one signal each: 7, 3, 4, 4, 5 becomes 3 to 5 and then 7 alone. The
// joining relies on sorted rows without duplicates, and an empty list emits nothing.
void TimelineModel::emitRowsChanged(QList<int> rows, const QList<int> &roles) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        emit dataChanged(index(rows[i]), index(rows[j]), roles);
        i = j + 1;
    }
}

} // namespace zv
