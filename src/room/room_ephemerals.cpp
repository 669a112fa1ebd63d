// Typing and read receipts of a room, and the own typing notices.

#include "api/exception.h"
#include "api/matrix_names.h"
#include "room/own_copy.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_store.h"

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
    ephemerals_.insert(event.type, ownCopy(event));
    if (event.type != eventType::typing || !host_) {
        return;
    }
    typingTimer_ = host_->clock().callAfter(typingLifetime, [this] {
        ephemerals_.remove(eventType::typing);
        onUpdate.add(id_);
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
    const QString ownUserId = host_ ? host_->userID().value_or(QString()) : QString();
    QList<std::optional<QString>> changed;
    for (const ReceiptEventContent &content : std::as_const(contents)) {
        for (auto event = content.receipts.cbegin(); event != content.receipts.cend(); ++event) {
            for (auto type = event->cbegin(); type != event->cend(); ++type) {
                for (auto user = type->cbegin(); user != type->cend(); ++user) {
                    ReceiptsOfThread &target = receiptsOf(receiptState_, user->threadId);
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
    if (!changed.isEmpty() && host_) {
        const QStringList eventIds = co_await host_->roomStore().getEventIdList(this);
        for (const std::optional<QString> &threadId : std::as_const(changed)) {
            recomputeLatest(receiptsOf(receiptState_, threadId), eventIds);
        }
    }
    if (host_) {
        co_await host_->roomStore().storeRoomReceipts(id_, receiptState_, transaction);
    }
}

QCoro::Task<void> Room::setTyping(bool isTyping, std::optional<qint64> timeout) {
    const std::optional<QString> userId = host_ ? host_->userID() : std::nullopt;
    if (!userId) {
        throw Exception(QStringLiteral("Typing notices need the own user id"));
    }
    co_await host_->setTyping(*userId, id_, isTyping, timeout);
}

} // namespace zv
