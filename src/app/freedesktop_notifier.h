#pragma once

#include "app/desktop_notifier.h"

#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace zv {

// Desktop notifications through the freedesktop notification service on the session
// bus. Where there is no such service the text is logged as not shown; a notification
// that cannot be shown never fails the work that wanted it shown. The service's ids are
// its own: the notifier keeps which of them shows which of the app's notifications, to
// replace and close them and to hand their taps and actions back.
class FreedesktopNotifier : public QObject, public DesktopNotifier {
    Q_OBJECT

public:
    explicit FreedesktopNotifier(QString applicationName, QString iconName = {},
                                 QDBusConnection bus = QDBusConnection::sessionBus());

    QCoro::Task<void> showPlainNotification(QString title, QString body) override;
    QCoro::Task<void> initialise(ResponseHandler onResponse) override;
    QCoro::Task<void> show(DesktopNotification notification) override;
    QCoro::Task<void> cancel(int id) override;
    QCoro::Task<QList<DesktopNotification>> shownNotifications() override;

private slots:
    void onActionInvoked(uint serviceId, const QString &actionKey);
    void onNotificationClosed(uint serviceId, uint reason);

private:
    QCoro::Task<std::optional<uint>> notify(uint replacesId, QString title, QString body,
                                            QStringList actions, QVariantMap hints);
    std::optional<int> appIdOf(uint serviceId) const;

    QString applicationName_;
    QString iconName_;
    QDBusConnection bus_;
    ResponseHandler onResponse_;
    bool initialised_ = false;
    bool bodyMarkup_ = false;
    struct Shown {
        uint serviceId = 0;
        DesktopNotification notification;
    };
    QMap<int, Shown> shown_;
};

} // namespace zv
