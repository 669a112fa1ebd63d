#pragma once

#include "client/plain_notifier.h"

#include <QDBusConnection>
#include <QString>

namespace zv {

// Desktop notifications through the freedesktop notification service on the session
// bus. Where there is no such service the text is logged as not shown; a notification
// that cannot be shown never fails the work that wanted it shown.
class FreedesktopNotifier : public PlainNotifier {
public:
    explicit FreedesktopNotifier(QString applicationName, QString iconName = {},
                                 QDBusConnection bus = QDBusConnection::sessionBus());

    QCoro::Task<void> showPlainNotification(QString title, QString body) override;

private:
    QString applicationName_;
    QString iconName_;
    QDBusConnection bus_;
};

} // namespace zv
