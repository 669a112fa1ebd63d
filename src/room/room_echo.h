#pragma once

#include "api/matrix_event.h"
#include "api/sync_update.h"
#include "room/event.h"

#include <QJsonObject>
#include <QString>

// The local echo of an outgoing event: a one-room synthetic sync update holding just it.
namespace zv {

inline SyncUpdate echoUpdate(const QString &roomId, const MatrixEvent &echo) {
    TimelineUpdate timeline;
    timeline.events = QList<MatrixEvent>{echo};
    JoinedRoomUpdate joined;
    joined.timeline = timeline;
    RoomsUpdate rooms;
    rooms.join = QMap<QString, JoinedRoomUpdate>{{roomId, joined}};
    SyncUpdate update;
    update.rooms = rooms;
    return update;
}

inline MatrixEvent &echoOf(SyncUpdate &update) {
    return update.rooms->join->begin()->timeline->events->first();
}

inline void setEchoStatus(SyncUpdate &update, EventStatus status) {
    MatrixEvent &echo = echoOf(update);
    QJsonObject unsignedData = echo.unsignedData.value_or(QJsonObject());
    unsignedData.insert(messageSendingStatusKey, eventStatusCode(status));
    echo.unsignedData = unsignedData;
}

} // namespace zv
