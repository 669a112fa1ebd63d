#pragma once

#include "api/clock.h"
#include "client/key_value_settings.h"

#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>

namespace zv {

inline const QString staleRoomsClearedAtKey =
    QStringLiteral("chat.zavivari.stale_rooms_cleared_at");

// Clears the client's cache when rooms it holds as joined are gone from the server, at
// most once a day (counted from the last clear). Never fails: an error is logged as a
// warning and gives false. Gives whether the cache was cleared.
QCoro::Task<bool> checkStaleRooms(std::function<QCoro::Task<void>()> clearCache,
                                  std::function<QStringList()> joinedRoomIds,
                                  std::function<QCoro::Task<QStringList>()> serverJoinedRooms,
                                  KeyValueSettings &settings, Clock &clock);

} // namespace zv
