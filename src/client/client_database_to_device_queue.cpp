// Writing the to-device queue of the client database.

#include "client/client_database.h"

#include <algorithm>

namespace zv {

QCoro::Task<qint64> ClientDatabase::insertIntoToDeviceQueue(QString type, QString txnId,
                                                            QString content, qint64 nowMs,
                                                            StoreTransaction *transaction) {
    const QStringList keys = co_await toDeviceQueue_.getAllKeys();
    // Keys are milliseconds; two entries queued within one millisecond (or after the clock
    // stepped back) take the next free one, so neither overwrites the other and the key
    // order stays the queueing order.
    qint64 id = std::max(nowMs, lastQueuedToDeviceId_ + 1);
    for (const QString &key : keys) {
        bool ok = false;
        const qint64 taken = key.toLongLong(&ok);
        if (ok && taken >= id) {
            id = taken + 1;
        }
    }
    lastQueuedToDeviceId_ = id;
    QJsonObject entry{{QStringLiteral("type"), type},
                      {QStringLiteral("txn_id"), txnId},
                      {QStringLiteral("content"), content}};
    co_await toDeviceQueue_.put(QString::number(id), std::move(entry), transaction);
    co_return id;
}

QCoro::Task<void> ClientDatabase::deleteFromToDeviceQueue(qint64 id,
                                                          StoreTransaction *transaction) {
    co_await toDeviceQueue_.deleteKey(QString::number(id), transaction);
}

} // namespace zv
