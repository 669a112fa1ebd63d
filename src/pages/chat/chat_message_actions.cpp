#include "pages/chat/chat_message_actions.h"

#include "api/matrix_names.h"
#include "room/event.h"
#include "room/room.h"
#include "room/room_display_name.h"
#include "room/room_member.h"
#include "room/room_permissions.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRegularExpression>

namespace zv {

QStringList pinnedEventIds(const Room &room) {
    const RoomEvent *state = room.stateEvent(eventType::roomPinnedEvents);
    if (!state) {
        return {};
    }
    const QJsonValue pinned = state->content().value(QStringLiteral("pinned"));
    if (!pinned.isArray()) {
        return {};
    }
    QStringList ids;
    for (const QJsonValue &id : pinned.toArray()) {
        ids.append(id.isString() ? id.toString() : id.toVariant().toString());
    }
    return ids;
}

QStringList togglePinnedIds(QStringList pins, const QStringList &ids) {
    if (ids.size() == 1) {
        if (pins.contains(ids.first())) {
            pins.removeAll(ids.first());
        } else {
            pins.append(ids.first());
        }
        return pins;
    }
    for (const QString &id : ids) {
        if (!pins.contains(id)) {
            pins.append(id);
        }
    }
    return pins;
}

bool isForwardable(const Event &event) {
    if (!isSent(event.status) || event.isRedacted() || event.stateKey) {
        return false;
    }
    if (event.type != eventType::roomMessage && event.type != eventType::sticker) {
        return false;
    }
    const QString msgtype = event.messageType();
    return msgtype != msgType::badEncrypted && msgtype != msgType::keyVerificationRequest;
}

bool mayRedactForEveryone(const Event &event, const Room &room, const QString &ownUserId,
                          const QStringList &accountUserIds) {
    if (!isSent(event.status)) {
        return false;
    }
    return (!ownUserId.isEmpty() && event.sender == ownUserId) || canRedactOthers(room) ||
           accountUserIds.contains(event.sender);
}

DeleteMessagesDialog deleteMessagesDialog(int count, bool mayDeleteForEveryone, bool directChat,
                                          const QString &name) {
    DeleteMessagesDialog dialog;
    dialog.title = count == 1 ? qtTrId("chatDeleteMessageTitle")
                              : qtTrId("chatDeleteMessagesTitle").arg(count);
    if (!mayDeleteForEveryone) {
        return dialog;
    }
    dialog.mode = directChat ? DeleteDialogMode::directChat : DeleteDialogMode::group;
    dialog.choiceLabel =
        directChat ? qtTrId("chatDeleteForMeAnd").arg(name) : qtTrId("chatDeleteForAllMembers");
    return dialog;
}

QString mentionTextFor(const RoomMember &member, const Room &room) {
    const QString userId = member.userId().isEmpty()
                               ? QString::fromLatin1(RoomMember::unknownUserId)
                               : member.userId();
    const std::optional<QString> name = member.rawDisplayName();
    if (!name || name->isEmpty() || name->contains(QLatin1Char('[')) ||
        name->contains(QLatin1Char(']')) || name->contains(QLatin1Char(':'))) {
        return userId;
    }
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_]+$"));
    const QString text = word.match(*name).hasMatch()
                             ? QString(QLatin1Char('@') + *name)
                             : QString(QStringLiteral("@[") + *name + u']');
    QList<RoomMember> others;
    for (const RoomMember &other : room.members()) {
        if (other.userId() != member.userId() && other.rawDisplayName() == name) {
            others.append(other);
        }
    }
    if (others.isEmpty()) {
        return text;
    }
    const QString tag = mentionSuffixOf(userId);
    for (const RoomMember &other : std::as_const(others)) {
        if (mentionSuffixOf(other.userId()) == tag) {
            return userId;
        }
    }
    return text + u'#' + tag;
}

} // namespace zv
