/*
 * Mirrors two account data lists in memory: the direct chats the user wrote in and the calls
 * already declined. The lookups and recorders call load() before they use the lists, so content
 * brought by a sync is merged first. A new entry starts a save() that waits for lastSave_, the
 * save before it, so writes go out in the order they were made. saveLists() also applies the lists
 * to the local account data at once, which recordBlockedCall() does not do.
 */
#include "company/privacy/privacy_history.h"

#include "api/async.h"
#include "api/exception.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "company/privacy/privacy_rules.h"
#include "room/event.h"
#include "room/room.h"

#include <QJsonArray>

namespace zv {

namespace {

// Drops repeats and items that are not strings, so "a", 5, "b", "a" gives "a", "b". A value that
// is no array gives an empty list.
QStringList textsOf(const QJsonValue &value) {
    QStringList texts;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isString() && !texts.contains(item.toString())) {
            texts.append(item.toString());
        }
    }
    return texts;
}

// The first list, then what the second adds, in order.
QStringList mergedTexts(QStringList first, const QStringList &second) {
    for (const QString &text : second) {
        if (!first.contains(text)) {
            first.append(text);
        }
    }
    return first;
}

// An event without a room id of its own takes the id of its room; with neither, the key starts
// with the slash.
QString blockedCallKey(const Event &event) {
    const QString roomId = event.roomId.value_or(event.room ? event.room->id() : QString());
    return roomId + QLatin1Char('/') + event.eventId;
}

} // namespace

PrivacyHistory &PrivacyHistory::of(Client &client) {
    if (auto *existing =
            client.findChild<PrivacyHistory *>(QString(), Qt::FindDirectChildrenOnly)) {
        return *existing;
    }
    return *new PrivacyHistory(client);
}

PrivacyHistory::PrivacyHistory(Client &client)
    : QObject(&client)
    , client_(client) {
    load();
}

void PrivacyHistory::load() {
    const auto entry = client_.accountData().constFind(privacyHistoryAccountDataType);
    if (entry == client_.accountData().constEnd() ||
        (lastContent_ && *lastContent_ == entry->content)) {
        return;
    }
    lastContent_ = entry->content;
    // Merged, not replaced: the sync may still bring the content of an earlier save, and what
    // was recorded since must not go.
    rooms_ = mergedTexts(textsOf(entry->content.value(QStringLiteral("rooms"))), rooms_);
    roomSet_ = QSet<QString>(rooms_.cbegin(), rooms_.cend());
    // Entries of the account data come first and local additions last, so the trim below spares
    // the additions: 199 read and 3 new ones make 202, and the first two go.
    blockedCalls_ =
        mergedTexts(textsOf(entry->content.value(QStringLiteral("blocked_calls"))), blockedCalls_);
    while (blockedCalls_.size() > maxBlockedCalls) {
        blockedCalls_.removeFirst();
    }
}

bool PrivacyHistory::hasWrittenIn(const QString &roomId) {
    load();
    return roomSet_.contains(roomId);
}

void PrivacyHistory::noteMessageSent(const Event &event) {
    static const QStringList conversationTypes{eventType::roomMessage, eventType::roomEncrypted,
                                               eventType::sticker, eventType::rtcNotification};
    const std::optional<QString> own = client_.userID();
    // The null test on the room must stay ahead of directChatPersonOf(), which takes a reference.
    // A message whose status is not yet sent does not count as written.
    if (!own || event.sender != *own || !conversationTypes.contains(event.type) ||
        !isSent(event.status) || !event.room || !directChatPersonOf(*event.room)) {
        return;
    }
    load();
    const QString roomId = event.room->id();
    // isHiddenByPrivacy() passes the last event in each time it judges such a chat, so a known
    // room has to end here without another save.
    if (roomSet_.contains(roomId)) {
        return;
    }
    rooms_.append(roomId);
    roomSet_.insert(roomId);
    runDetached(saveLists());
}

QCoro::Task<void> PrivacyHistory::saveLists() {
    const QJsonObject content{
        {QStringLiteral("rooms"), QJsonArray::fromStringList(rooms_)},
        {QStringLiteral("blocked_calls"), QJsonArray::fromStringList(blockedCalls_)}};
    // Set before the content is applied, so a load() that follows finds it unchanged and skips the
    // merge.
    lastContent_ = content;
    client_.applyAccountData(BasicEvent(privacyHistoryAccountDataType, content));
    // save() gets copies of both lists, so entries added while it waits its turn go out with their
    // own later save.
    const std::shared_ptr<SharedOperation> step = SharedOperation::start(
        save(QPointer<PrivacyHistory>(this), lastSave_, rooms_, blockedCalls_));
    lastSave_ = step;
    try {
        co_await step->wait();
    } catch (...) {
        // The room stays in rooms_ after a failure, so the next save of either list carries it
        // again.
        Logger::instance().warning(QStringLiteral("Unable to save private chat history"),
                                   std::current_exception());
    }
}

bool PrivacyHistory::isBlockedCall(const Event &event) {
    load();
    return blockedCalls_.contains(blockedCallKey(event));
}

QCoro::Task<void> PrivacyHistory::recordBlockedCall(Event event) {
    load();
    const QString key = blockedCallKey(event);
    if (blockedCalls_.contains(key)) {
        co_return;
    }
    blockedCalls_.append(key);
    while (blockedCalls_.size() > maxBlockedCalls) {
        blockedCalls_.removeFirst();
    }
    const std::shared_ptr<SharedOperation> step = SharedOperation::start(
        save(QPointer<PrivacyHistory>(this), lastSave_, rooms_, blockedCalls_));
    lastSave_ = step;
    // A failure reaches the caller here, unlike in saveLists(). The key stays in blockedCalls_ all
    // the same, so isBlockedCall() already answers true.
    co_await step->wait();
}

QCoro::Task<void> PrivacyHistory::save(QPointer<PrivacyHistory> self,
                                       std::shared_ptr<SharedOperation> previous, QStringList rooms,
                                       QStringList blockedCalls) {
    // The outcome of the earlier save does not matter, since this one writes both lists whole,
    // with the earlier entries included.
    if (previous) {
        try {
            co_await previous->wait();
        } catch (...) {
            // Reported to the caller of that save.
        }
    }
    if (!self) {
        throw Exception(QStringLiteral("The account went before the privacy history was saved"));
    }
    const std::optional<QString> userId = self->client_.userID();
    if (!userId) {
        throw Exception(QStringLiteral("The privacy history is only saved while signed in"));
    }
    const QJsonObject content{
        {QStringLiteral("rooms"), QJsonArray::fromStringList(rooms)},
        {QStringLiteral("blocked_calls"), QJsonArray::fromStringList(blockedCalls)}};
    co_await self->client_.setAccountData(*userId, privacyHistoryAccountDataType, content);
}

} // namespace zv
