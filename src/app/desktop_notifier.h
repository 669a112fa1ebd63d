#pragma once

#include "app/notification_payload.h"
#include "client/plain_notifier.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace zv {

// One desktop notification as the app raises it. The same id replaces the one shown under it.
struct DesktopNotification {
    int id = 0;
    QString title;
    // Plain text; the notifier escapes it where the service reads markup.
    QString body;
    std::optional<QString> picturePath;
    QString payload;
    QList<NotificationAction> actions;
    // No sound of its own (the system's default plays otherwise).
    bool silent = false;
    std::optional<QDateTime> time;

    bool operator==(const DesktopNotification &) const = default;
};

// The desktop's notification service: notifications with actions, replaced by id, closed by
// id, and the list of those still shown. Responses (taps and actions) reach the handler given
// to initialise.
class DesktopNotifier : public PlainNotifier {
public:
    using ResponseHandler = std::function<void(const NotificationResponse &)>;

    virtual QCoro::Task<void> initialise(ResponseHandler onResponse) = 0;
    virtual QCoro::Task<void> show(DesktopNotification notification) = 0;
    virtual QCoro::Task<void> cancel(int id) = 0;
    virtual QCoro::Task<QList<DesktopNotification>> shownNotifications() = 0;
};

} // namespace zv
