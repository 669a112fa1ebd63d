#include "pages/chat/chat_read_state.h"

#include "client/client.h"
#include "room/room.h"

#include <QJsonArray>

namespace zv {

QString fullyReadEventId(const Room &room) {
    const auto found = room.roomAccountData.constFind(QStringLiteral("m.fully_read"));
    if (found == room.roomAccountData.constEnd()) {
        return {};
    }
    return found->content.value(QStringLiteral("event_id")).toString();
}

bool lastEventIsUnreadForMe(const Room &room) {
    if (!room.lastEvent || !room.client) {
        return false;
    }
    const Event &last = *room.lastEvent;
    const QSet<QString> &types = room.client->roomPreviewLastEvents();
    if (!types.isEmpty() && !types.contains(last.type)) {
        return false;
    }
    const QString own = room.client->userID().value_or(QString());
    const ReceiptsOfThread &global = room.receiptState.global;
    if (global.latest && global.latest->eventId == last.eventId) {
        return false;
    }
    if (room.receiptState.mainThread && room.receiptState.mainThread->latest &&
        room.receiptState.mainThread->latest->eventId == last.eventId) {
        return false;
    }
    if (last.sender == own) {
        return false;
    }
    const qint64 receiptTime = global.latest ? global.latest->ts : 0;
    return receiptTime < last.originServerTs.toMSecsSinceEpoch();
}

bool hasActiveCallMembership(const Room &room, const Client *client) {
    const auto memberships = room.states.value(QStringLiteral("org.matrix.msc3401.call.member"));
    const QString own = client ? client->userID().value_or(QString()) : QString();
    const QString device = client ? client->deviceID().value_or(QString()) : QString();
    for (auto it = memberships.cbegin(); it != memberships.cend(); ++it) {
        const QJsonObject content = it->content();
        if (content.isEmpty()) {
            continue;
        }
        const bool ownDevice =
            it->sender() == own &&
            (content.value(QStringLiteral("device_id")).toString() == device ||
             content.value(QStringLiteral("membershipID")).toString() == own + ':' + device);
        if (!ownDevice) {
            return true;
        }
    }
    return false;
}

} // namespace zv
