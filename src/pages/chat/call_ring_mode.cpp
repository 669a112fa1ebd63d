#include "pages/chat/call_ring_mode.h"

#include "client/client.h"
#include "pages/chat/chat_read_state.h"
#include "room/room.h"
#include "room/room_kinds.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>

namespace zv {

namespace {

QHash<QString, CallRingMode> &ringModes() {
    static QHash<QString, CallRingMode> modes;
    return modes;
}

} // namespace

void storeCallRingMode(const QString &roomId, CallRingMode mode) {
    ringModes().insert(roomId, mode);
}

std::optional<CallRingMode> takeCallRingMode(const QString &roomId) {
    const auto found = ringModes().constFind(roomId);
    if (found == ringModes().constEnd()) {
        return std::nullopt;
    }
    const CallRingMode mode = *found;
    ringModes().remove(roomId);
    return mode;
}

RingEveryoneChoice ringEveryoneChoice(int people) {
    if (people > maxRungPeople) {
        return {qtTrId("chatRingTooMany").arg(maxRungPeople), false};
    }
    return {people == 1 ? qtTrId("chatRingOnePerson") : qtTrId("chatRingPeople").arg(people), true};
}

QCoro::Task<int> peopleToRingIn(std::shared_ptr<Room> room, const Client *client) {
    if (!room || room->directChatPartnerId() || hasActiveCallMembership(*room, client)) {
        co_return 0;
    }
    const QSet<Membership> joinedOnly{Membership::join};
    const QList<RoomMember> joined = co_await room->loadMembers(joinedOnly);
    const QString own = client && client->userID() ? *client->userID() : QString();
    co_return int(std::count_if(joined.cbegin(), joined.cend(), [&](const RoomMember &member) {
        return member.userId() != own && isPersonUser(member.userId());
    }));
}

} // namespace zv
