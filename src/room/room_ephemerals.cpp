// Typing and read receipts of a room, and the own typing notices.

#include "api/exception.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"

#include <chrono>

namespace zv {

namespace {

constexpr std::chrono::seconds typingLifetime{30};
const QString mainThreadId = QStringLiteral("main");

// None stands for the receipts without a thread.
ReceiptsOfThread &receiptsOf(RoomReceipts &receipts, const std::optional<QString> &threadId) {
    if (!threadId) {
        return receipts.global;
    }
    if (*threadId == mainThreadId) {
        if (!receipts.mainThread) {
            receipts.mainThread.emplace();
        }
        return *receipts.mainThread;
    }
    return receipts.thread[*threadId];
}

void recomputeLatest(ReceiptsOfThread &target, const QStringList &eventIds) {
    const std::optional<ReceiptData> &privateReceipt = target.privateReceipt;
    const std::optional<ReceiptData> &publicReceipt = target.publicReceipt;
    const auto idOf = [](const std::optional<ReceiptData> &r) {
        return r ? std::optional(r->eventId) : std::nullopt;
    };
    if (idOf(privateReceipt) == idOf(publicReceipt)) {
        if (privateReceipt) {
            target.latest = privateReceipt;
        }
        return;
    }
    if (!privateReceipt || !publicReceipt) {
        target.latest = privateReceipt ? privateReceipt : publicReceipt;
        return;
    }
    const qsizetype publicIndex = eventIds.indexOf(publicReceipt->eventId);
    const qsizetype privateIndex = eventIds.indexOf(privateReceipt->eventId);
    // Newest first: a smaller index is a newer event.
    target.latest = publicIndex >= 0 && privateIndex >= 0 && publicIndex < privateIndex
                        ? publicReceipt
                        : privateReceipt;
}

} // namespace

void Room::setEphemeral(const BasicEvent &event) {
    ephemerals.insert(event.type, event);
    if (event.type != eventType::typing || !client) {
        return;
    }
    typingTimer = client->clock().callAfter(typingLifetime, [this] {
        ephemerals.remove(eventType::typing);
        onUpdate.add(id);
    });
}

QCoro::Task<void> Room::applyEphemeralEvents(QList<BasicEvent> events,
                                             StoreTransaction *transaction) {
    QList<ReceiptEventContent> contents;
    for (const BasicEvent &event : std::as_const(events)) {
        setEphemeral(event);
        if (event.type == eventType::receipt) {
            contents.append(ReceiptEventContent::fromJson(event.content));
        }
    }
    if (contents.isEmpty()) {
        co_return;
    }
    const QString ownUserId = client ? client->userID().value_or(QString()) : QString();
    QList<std::optional<QString>> changed;
    for (const ReceiptEventContent &content : std::as_const(contents)) {
        for (auto event = content.receipts.cbegin(); event != content.receipts.cend(); ++event) {
            for (auto type = event->cbegin(); type != event->cend(); ++type) {
                for (auto user = type->cbegin(); user != type->cend(); ++user) {
                    ReceiptsOfThread &target = receiptsOf(receiptState, user->threadId);
                    const ReceiptData data{event.key(), user->ts};
                    if (user.key() != ownUserId) {
                        target.others.insert(user.key(), data);
                        continue;
                    }
                    if (type.key() == ReceiptType::mReadPrivate) {
                        target.privateReceipt = data;
                    } else if (type.key() == ReceiptType::mRead) {
                        target.publicReceipt = data;
                    }
                    if (!changed.contains(user->threadId)) {
                        changed.append(user->threadId);
                    }
                }
            }
        }
    }
    if (!changed.isEmpty() && client) {
        const QStringList eventIds = co_await client->database().getEventIdList(this);
        for (const std::optional<QString> &threadId : std::as_const(changed)) {
            recomputeLatest(receiptsOf(receiptState, threadId), eventIds);
        }
    }
    if (client) {
        co_await client->database().storeRoomReceipts(id, receiptState, transaction);
    }
}

QCoro::Task<void> Room::setTyping(bool isTyping, std::optional<qint64> timeout) {
    const std::optional<QString> userId = client ? client->userID() : std::nullopt;
    if (!userId) {
        throw Exception(QStringLiteral("Typing notices need the own user id"));
    }
    co_await client->setTyping(*userId, id, isTyping, timeout);
}

} // namespace zv
