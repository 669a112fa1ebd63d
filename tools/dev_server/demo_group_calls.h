#pragma once

#include "api/matrix_names.h"
#include "support/fake_homeserver.h"

#include <QJsonObject>
#include <QString>

namespace zv::dev {

// Lets every member of a demo group start and join its calls: the groups the app makes name
// the call membership at level 0, while the levels the fake homeserver's rooms get alone ask
// for state_default (50) for it, which hides "Video call" from everyone but the creator.
inline void letMembersCall(testing::FakeHomeserver &homeserver, const QString &roomId,
                           const QString &sender) {
    const QString levelsType = QStringLiteral("m.room.power_levels");
    QJsonObject levels =
        homeserver.stateEvent(roomId, levelsType)->value(QStringLiteral("content")).toObject();
    QJsonObject events = levels.value(QStringLiteral("events")).toObject();
    events.insert(eventType::callMember, 0);
    levels.insert(QStringLiteral("events"), events);
    homeserver.appendEvent(roomId, sender, levelsType, levels, QString());
}

} // namespace zv::dev
