#include "pages/chat/call_ring_mode.h"

#include <QCoreApplication>
#include <QHash>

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

} // namespace zv
