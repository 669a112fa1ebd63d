/*
 * Turns a stored queue entry back into a message; a malformed one yields a warning and no value.
 */
#include "client/queued_to_device_event.h"

#include "api/json_text.h"
#include "api/logger.h"

namespace zv {

std::optional<QueuedToDeviceEvent> QueuedToDeviceEvent::fromStored(const QString &key,
                                                                   const QJsonObject &value) {
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    const QJsonValue type = value.value(QLatin1String("type"));
    const QJsonValue txnId = value.value(QLatin1String("txn_id"));
    const QJsonValue content = value.value(QLatin1String("content"));
    // A missing field reads as undefined and fails isString() like a wrong type; a key such as 12x
    // clears ok.
    if (!ok || !type.isString() || !txnId.isString() || !content.isString()) {
        Logger::instance().warning(QStringLiteral("[To-Device] Unreadable queue entry ") + key);
        return std::nullopt;
    }
    try {
        QueuedToDeviceEvent event{id, type.toString(), txnId.toString(), QJsonObject()};
        // The content is JSON text held in a string, so it is decoded separately; a failure lands
        // in the handler below.
        event.content = decodeJsonObject(content.toString());
        return event;
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("[To-Device] Unreadable queue entry ") + key, e);
        return std::nullopt;
    }
}

} // namespace zv
