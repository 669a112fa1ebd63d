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
// The action key the service sends for a click on the notification itself.
const QString defaultActionKey = QStringLiteral("default");

QString actionLabel(NotificationAction action) {
    switch (action) {
    case NotificationAction::markAsRead:
        return qtTrId("notificationMarkAsRead");
    case NotificationAction::mute:
        return qtTrId("notificationMute");
    case NotificationAction::enterCall:
        return qtTrId("notificationEnterCall");
    case NotificationAction::reply:
    case NotificationAction::open:
    case NotificationAction::declineCall:
        break;
    }
    return notificationActionId(action);
}
} // namespace

FreedesktopNotifier::FreedesktopNotifier(QString applicationName, QString iconName,
                                         QDBusConnection bus)
    : applicationName_(std::move(applicationName))
    , iconName_(std::move(iconName))
    , bus_(std::move(bus)) {}

QCoro::Task<std::optional<uint>> FreedesktopNotifier::notify(uint replacesId, QString title,
                                                             QString body, QStringList actions,
                                                             QVariantMap hints) {
    QDBusConnection bus = bus_;
    if (!bus.isConnected()) {
        Logger::instance().warning(
            QStringLiteral("No session bus: the desktop notification is not shown"));
        co_return std::nullopt;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, timeout)
    message << applicationName_ << replacesId << iconName_ << title << body << actions << hints
            << defaultTimeout;
    const QDBusPendingCall call = bus.asyncCall(message);
    co_await call;
    const QDBusPendingReply<uint> reply = call;
    if (reply.isError()) {
        Logger::instance().warning(QStringLiteral("The desktop notification is not shown: ") +
                                   reply.error().message());
        co_return std::nullopt;
    }
    co_return reply.value();
}

QCoro::Task<void> FreedesktopNotifier::showPlainNotification(QString title, QString body) {
    const QStringList noActions;
    const QVariantMap noHints;
    co_await notify(0, std::move(title), std::move(body), noActions, noHints);
}

QCoro::Task<void> FreedesktopNotifier::initialise(ResponseHandler onResponse) {
    onResponse_ = std::move(onResponse);
    if (initialised_ || !bus_.isConnected()) {
        co_return;
    }
    initialised_ = true;
    bus_.connect(service, path, service, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(service, path, service, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint)));
    QDBusConnection bus = bus_;
    const QDBusPendingCall call = bus.asyncCall(
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetCapabilities")));
    co_await call;
    const QDBusPendingReply<QStringList> reply = call;
    // A service that reads markup in bodies gets the senders' texts escaped.
    bodyMarkup_ = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
}

QCoro::Task<void> FreedesktopNotifier::show(DesktopNotification notification) {
    QStringList actions{defaultActionKey, QString()};
    for (const NotificationAction action : notification.actions) {
        actions << notificationActionId(action) << actionLabel(action);
    }
    QVariantMap hints;
    if (notification.picturePath) {
        hints.insert(QStringLiteral("image-path"), *notification.picturePath);
    }
    if (notification.silent) {
        hints.insert(QStringLiteral("suppress-sound"), true);
    }
    const uint replaces = shown_.value(notification.id).serviceId;
    const QString body = bodyMarkup_ ? notification.body.toHtmlEscaped() : notification.body;
    const std::optional<uint> serviceId =
        co_await notify(replaces, notification.title, body, actions, hints);
    if (serviceId) {
        const int id = notification.id;
        shown_.insert(id, {*serviceId, std::move(notification)});
    }
}

QCoro::Task<void> FreedesktopNotifier::cancel(int id) {
    const auto it = shown_.find(id);
    if (it == shown_.end()) {
        co_return;
    }
    const uint serviceId = it->serviceId;
    shown_.erase(it);
    QDBusConnection bus = bus_;
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("CloseNotification"));
    message << serviceId;
    const QDBusPendingCall call = bus.asyncCall(message);
    co_await call;
    const QDBusPendingReply<> reply = call;
    if (reply.isError()) {
        Logger::instance().debug(QStringLiteral("Unable to close a desktop notification: ") +
                                 reply.error().message());
    }
}

QCoro::Task<QList<DesktopNotification>> FreedesktopNotifier::shownNotifications() {
    QList<DesktopNotification> notifications;
    for (const Shown &shown : std::as_const(shown_)) {
        notifications.append(shown.notification);
    }
    co_return notifications;
}

std::optional<int> FreedesktopNotifier::appIdOf(uint serviceId) const {
    for (auto it = shown_.cbegin(); it != shown_.cend(); ++it) {
        if (it->serviceId == serviceId) {
            return it.key();
        }
    }
    return std::nullopt;
}

void FreedesktopNotifier::onActionInvoked(uint serviceId, const QString &actionKey) {
    const std::optional<int> id = appIdOf(serviceId);
    if (!id || !onResponse_) {
        return;
    }
    NotificationResponse response;
    response.id = *id;
    response.payload = shown_.value(*id).notification.payload;
    if (actionKey != defaultActionKey) {
        response.type = NotificationResponseType::selectedNotificationAction;
        response.actionId = actionKey;
    }
    onResponse_(response);
}

void FreedesktopNotifier::onNotificationClosed(uint serviceId, uint) {
    if (const std::optional<int> id = appIdOf(serviceId)) {
        shown_.remove(*id);
    }
}

} // namespace zv
