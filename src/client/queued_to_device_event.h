#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

// One unsent to-device message of the store's queue.
struct QueuedToDeviceEvent {
    // The queue key: the millisecond of queuing.
    qint64 id = 0;
    QString type;
    QString txnId;
    // User id to device id to message content.
    QJsonObject content;

    // The entry stored under key; none, with a warning, when it cannot be read.
    static std::optional<QueuedToDeviceEvent> fromStored(const QString &key,
                                                         const QJsonObject &value);
};

} // namespace zv
