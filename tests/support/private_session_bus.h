#pragma once

#include "support/coro.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>

namespace zv::testing {

// A session bus of the test's own; its connections are closed with it.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address")});
        if (daemon_.waitForStarted(5000)) {
            processEventsUntil([&] { return daemon_.canReadLine(); }, 5000);
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~PrivateSessionBus() {
        for (const QString &name : std::as_const(connections_)) {
            QDBusConnection::disconnectFromBus(name);
        }
        daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    bool running() const { return !address_.isEmpty(); }
    // For processes started on this bus.
    QString address() const { return address_; }
    QDBusConnection connect(const QString &name) {
        connections_.append(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

} // namespace zv::testing
