#pragma once

#include "app/notification_payload.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;

// What the background entry needs to act without the app: the worker's one-time set-up
// (the encryption library, the settings store) and the account's client, made from the store
// (the first stored account when the payload names none), not yet initialised.
struct BackgroundNotificationServices {
    std::function<QCoro::Task<void>()> prepare;
    std::function<QCoro::Task<std::shared_ptr<Client>>(std::optional<QString> clientName)>
        createClient;
    // The worker's own port got its "DONE".
    std::function<void()> onDone;
};

// The entry the notification service starts when a response arrives without the app's main
// worker at hand. With the main worker's port registered, the response goes there and nothing
// else happens. Otherwise a temporary client acts on it: it never syncs, answers only mute,
// reply and markAsRead, and is disposed with its database closed, also after a failure, which
// is passed on once "DONE" is posted to the worker's own port.
QCoro::Task<void> notificationTapBackground(NotificationResponse response,
                                            BackgroundNotificationServices services);

} // namespace zv
