#include "pages/chat/forward_chooser.h"

#include "api/async.h"
#include "api/logger.h"
#include "client/client.h"
#include "encryption/check_member_keys_before_send.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/room_permissions.h"

#include <QPointer>

namespace zv {

QList<std::shared_ptr<Room>> forwardCandidates(const Client &client) {
    QList<std::shared_ptr<Room>> candidates;
    for (const std::shared_ptr<Room> &room : client.rooms) {
        if (room && !room->isHiddenServiceRoom() && room->membership() == Membership::join &&
            canSendMessages(*room) && !isSpace(*room)) {
            candidates.append(room);
        }
    }
    return candidates;
}

QString participantsText(const Room &room) {
    const int count = room.summary().joinedMemberCount.value_or(0) +
                      room.summary().invitedMemberCount.value_or(0);
    return count == 1 ? qtTrId("forwardOneParticipant") : qtTrId("forwardParticipants").arg(count);
}

QString forwardQuestion(qsizetype count) {
    return count == 1 ? qtTrId("forwardOneMessageQuestion")
                      : qtTrId("forwardMessagesQuestion").arg(count);
}

bool partnerCannotReceive(const Client &client, Room &room) {
    return room.directChatPartnerId() && !client.othersHaveDevices(room);
}

namespace {

QCoro::Task<void> sendForwarded(std::shared_ptr<Room> room, QJsonObject content,
                                SendEventOptions options) {
    try {
        co_await room->sendEvent(std::move(content), std::move(options));
    } catch (const std::exception &e) {
        // The failed echo stays in the chat with "Try to send again".
        Logger::instance().warning(QStringLiteral("Unable to forward a message"), e.what());
    }
}

} // namespace

QCoro::Task<bool> deliverForwardItems(std::shared_ptr<Client> client, std::shared_ptr<Room> room,
                                      QList<ForwardItem> items) {
    if (partnerCannotReceive(*client, *room)) {
        co_return false;
    }
    co_await checkMemberKeysBeforeSend(room);
    for (const ForwardItem &item : std::as_const(items)) {
        QJsonObject content = item.content;
        content.remove(QStringLiteral("m.relates_to"));
        SendEventOptions options;
        options.type = item.type;
        // Each send starts its echo at once, so they leave in the items' order.
        runDetached(sendForwarded(room, std::move(content), std::move(options)));
    }
    co_return true;
}

ForwardChooser::ForwardChooser(std::shared_ptr<Client> client, QList<ForwardItem> items,
                               QObject *parent)
    : QObject(parent)
    , client_(std::move(client))
    , items_(std::move(items)) {}

void ForwardChooser::setSearchText(const QString &text) {
    if (text != searchText_) {
        searchText_ = text;
        emit changed();
    }
}

QVariantList ForwardChooser::rows() const {
    QVariantList rows;
    if (!client_) {
        return rows;
    }
    const QString query = searchText_.trimmed().toLower();
    for (const std::shared_ptr<Room> &room : forwardCandidates(*client_)) {
        const QString name = room->displayName();
        const bool matches = name.toLower().contains(query);
        const bool selected = room->id() == selectedRoomId_;
        const std::optional<QString> partner = room->directChatPartnerId();
        rows.append(QVariantMap{
            {QStringLiteral("roomId"), room->id()},
            {QStringLiteral("name"), name},
            {QStringLiteral("subtitle"), partner ? *partner : participantsText(*room)},
            {QStringLiteral("avatarUrl"), room->avatarUrl().value_or(QUrl()).toString()},
            {QStringLiteral("shown"), matches || selected},
            {QStringLiteral("dimmed"), selected && !matches},
            {QStringLiteral("selected"), selected},
        });
    }
    return rows;
}

void ForwardChooser::select(const QString &roomId) {
    if (roomId != selectedRoomId_) {
        selectedRoomId_ = roomId;
        emit changed();
    }
}

void ForwardChooser::forward() {
    if (busy_ || !client_) {
        return;
    }
    const std::shared_ptr<Room> room = client_->getRoomById(selectedRoomId_);
    if (!room) {
        Logger::instance().warning(QStringLiteral(
            "Started forward action before room was selected. This should never happen."));
        return;
    }
    busy_ = true;
    emit changed();
    runDetached(forwardTask(QPointer<ForwardChooser>(this), client_, room, items_));
}

QCoro::Task<void> ForwardChooser::forwardTask(QPointer<ForwardChooser> self,
                                              std::shared_ptr<Client> client,
                                              std::shared_ptr<Room> room,
                                              QList<ForwardItem> items) {
    const QString roomId = room->id();
    bool delivered = false;
    QString failure;
    try {
        delivered = co_await deliverForwardItems(client, room, std::move(items));
        if (!delivered) {
            failure = qtTrId("partnerNotSignedIn");
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to forward"), e.what());
        failure = qtTrId("actionFailed");
    }
    if (!self) {
        co_return;
    }
    self->busy_ = false;
    emit self->changed();
    if (delivered) {
        emit self->forwarded(roomId);
    } else {
        emit self->errorReported(failure);
    }
}

} // namespace zv
