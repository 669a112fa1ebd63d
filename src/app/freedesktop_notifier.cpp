#include "app/freedesktop_notifier.h"

#include "api/logger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <qcorodbuspendingcall.h>

namespace zv {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
// Let the service choose how long the notification stays.
constexpr int defaultTimeout = -1;
} // namespace

FreedesktopNotifier::FreedesktopNotifier(QString applicationName, QString iconName,
                                         QDBusConnection bus)
    : applicationName_(std::move(applicationName))
    , iconName_(std::move(iconName))
    , bus_(std::move(bus)) {}

QCoro::Task<void> FreedesktopNotifier::showPlainNotification(QString title, QString body) {
    QDBusConnection bus = bus_;
    if (!bus.isConnected()) {
        Logger::instance().warning(
            QStringLiteral("No session bus: the desktop notification is not shown"));
        co_return;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, timeout)
    message << applicationName_ << uint(0) << iconName_ << title << body << QStringList()
            << QVariantMap() << defaultTimeout;
    const QDBusPendingCall call = bus.asyncCall(message);
    co_await call;
    const QDBusPendingReply<uint> reply = call;
    if (reply.isError()) {
        Logger::instance().warning(QStringLiteral("The desktop notification is not shown: ") +
                                   reply.error().message());
    }
}

} // namespace zv
