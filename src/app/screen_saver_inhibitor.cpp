#include "app/screen_saver_inhibitor.h"

#include "api/logger.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <memory>
#include <optional>

namespace zv {

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");

struct Hold {
    std::optional<uint> cookie;
    bool released = false;
};

void unInhibit(QDBusConnection bus, uint cookie) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("UnInhibit"));
    call << cookie;
    bus.call(call, QDBus::NoBlock);
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection bus)
    : bus_(std::move(bus)) {}

std::function<void()> ScreenSaverInhibitor::inhibit(const QString &reason) const {
    auto hold = std::make_shared<Hold>();
    if (!bus_.isConnected()) {
        return [hold] { hold->released = true; };
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << reason;
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call));
    ++*pending_;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [hold, bus = bus_, pending = pending_](QDBusPendingCallWatcher *finished) {
                         --*pending;
                         finished->deleteLater();
                         const QDBusPendingReply<uint> reply = *finished;
                         if (reply.isError()) {
                             Logger::instance().info(
                                 QStringLiteral("The screen saver was not held off: ") +
                                 reply.error().message());
                             return;
                         }
                         if (hold->released) {
                             unInhibit(bus, reply.value());
                         } else {
                             hold->cookie = reply.value();
                         }
                     });
    return [hold, bus = bus_] {
        if (hold->released) {
            return;
        }
        hold->released = true;
        if (hold->cookie) {
            unInhibit(bus, *hold->cookie);
        }
    };
}

} // namespace zv
