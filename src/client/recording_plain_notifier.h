#pragma once

#include "client/plain_notifier.h"

#include <QList>
#include <QString>

#include <stdexcept>

namespace zv {

// Keeps every notification it is asked to show; for tests and for
// components that run before the desktop notifier exists.
class RecordingPlainNotifier : public PlainNotifier {
public:
    struct Notification {
        QString title;
        QString body;
        bool operator==(const Notification &) const = default;
    };

    QCoro::Task<void> showPlainNotification(QString title, QString body) override {
        if (failing) {
            throw std::runtime_error("The notification could not be shown");
        }
        notifications.append(Notification{std::move(title), std::move(body)});
        co_return;
    }

    QList<Notification> notifications;
    bool failing = false;
};

} // namespace zv
