#pragma once

#include "client/client_database.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace zv {

// A server answer kept in the client record under "custom_cache_" + its name.
struct CachedResponse {
    QJsonObject content;
    QDateTime savedAt;
};

// Fails when the entry is not an object with an integer "saved_at" and an object "content".
QCoro::Task<std::optional<CachedResponse>> getCachedResponse(ClientDatabase &database,
                                                             QString name);
QCoro::Task<void> storeCachedResponse(ClientDatabase &database, QString name, QJsonObject content,
                                      QDateTime savedAt);

} // namespace zv
