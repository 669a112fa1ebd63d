#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>

namespace zv {

// Named ports by which the workers of the process find each other: a message sent to a port
// runs its handler on the thread of the port's context object, later, never inside send.
class NotificationPorts {
public:
    // The main worker's port, where a background worker hands a response it was given.
    static inline const QString mainPort = QStringLiteral("main_isolate");
    // A background worker's own port while it answers a response.
    static inline const QString pushPort = QStringLiteral("push_isolate");

    static NotificationPorts &instance();

    using Handler = std::function<void(const QVariant &)>;
    // False when the name is taken by a living port.
    bool registerPort(const QString &name, QObject *context, Handler handler);
    // Removes the name when it is the context's.
    void removePort(const QString &name, const QObject *context);
    // False when there is no such port.
    bool send(const QString &name, const QVariant &message);
    bool has(const QString &name);

private:
    struct Port {
        QPointer<QObject> context;
        Handler handler;
    };
    QMutex mutex_;
    std::map<QString, Port> ports_;
};

} // namespace zv
