#pragma once

#include "app/desktop_notifier.h"

#include <QList>
#include <QMap>

namespace zv::testing {

// A notification service that keeps what it was asked: what shows now (by id, replaced by a
// later show of the same id), every show, every cancellation.
class RecordingDesktopNotifier : public DesktopNotifier {
public:
    QCoro::Task<void> showPlainNotification(QString title, QString body) override {
        DesktopNotification plain;
        plain.title = std::move(title);
        plain.body = std::move(body);
        co_await show(std::move(plain));
    }
    QCoro::Task<void> initialise(ResponseHandler onResponse) override {
        onResponse_ = std::move(onResponse);
        ++initialisations;
        co_return;
    }
    QCoro::Task<void> show(DesktopNotification notification) override {
        shows.append(notification);
        shown.insert(notification.id, std::move(notification));
        co_return;
    }
    QCoro::Task<void> cancel(int id) override {
        cancels.append(id);
        shown.remove(id);
        co_return;
    }
    QCoro::Task<QList<DesktopNotification>> shownNotifications() override {
        co_return shown.values();
    }

    // A tap or an action, as the service would hand it over.
    void respond(const NotificationResponse &response) {
        if (onResponse_) {
            onResponse_(response);
        }
    }

    QMap<int, DesktopNotification> shown;
    QList<DesktopNotification> shows;
    QList<int> cancels;
    int initialisations = 0;

private:
    ResponseHandler onResponse_;
};

} // namespace zv::testing
