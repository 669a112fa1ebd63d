/*
 * A process-wide registry of named message ports, guarded by one mutex. Each port pairs a handler
 * with a context object; send() queues the handler on that object's thread, and a port whose
 * context has been destroyed counts as absent.
 */
#include "app/notification_ports.h"

#include <QMetaObject>
#include <QMutexLocker>

namespace zv {

NotificationPorts &NotificationPorts::instance() {
    static NotificationPorts ports;
    return ports;
}

// A live port is not replaced; the name of a dead one can be taken over.
bool NotificationPorts::registerPort(const QString &name, QObject *context, Handler handler) {
    QMutexLocker lock(&mutex_);
    const auto it = ports_.find(name);
    if (it != ports_.end() && it->second.context) {
        return false;
    }
    ports_[name] = Port{context, std::move(handler)};
    return true;
}

void NotificationPorts::removePort(const QString &name, const QObject *context) {
    QMutexLocker lock(&mutex_);
    const auto it = ports_.find(name);
    // A live port goes only with its own context, so an owner cannot remove another's.
    if (it != ports_.end() && (!it->second.context || it->second.context == context)) {
        ports_.erase(it);
    }
}

bool NotificationPorts::send(const QString &name, const QVariant &message) {
    QMutexLocker lock(&mutex_);
    const auto it = ports_.find(name);
    if (it == ports_.end() || !it->second.context) {
        return false;
    }
    QPointer<QObject> context = it->second.context;
    Handler handler = it->second.handler;
    // True means queued, not handled. Because the handler runs later, without this lock, it may
    // itself call removePort.
    return QMetaObject::invokeMethod(
        context.data(),
        [context, handler, message] {
            if (context) {
                handler(message);
            }
        },
        Qt::QueuedConnection);
}

bool NotificationPorts::has(const QString &name) {
    QMutexLocker lock(&mutex_);
    const auto it = ports_.find(name);
    return it != ports_.end() && it->second.context;
}

} // namespace zv
