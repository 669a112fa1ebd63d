/*
 * Handles a notification response outside the main worker. It first tries to pass the response to
 * the main port; failing that, it registers a port of its own, answers through a temporary client,
 * disposes that client and posts "DONE" to its port. The order matters: the port's name is freed
 * only once the client has been dealt with.
 */
#include "app/notification_background.h"

#include "api/logger.h"
#include "app/app_notifications.h"
#include "app/notification_ports.h"
#include "client/client.h"

#include <QObject>

namespace zv {

namespace {

// The client goes out through the reference rather than a return value, so the caller can dispose
// it even when init() or the answer throws.
QCoro::Task<void> answerWithTemporaryClient(NotificationResponse response,
                                            BackgroundNotificationServices services,
                                            std::shared_ptr<Client> &client) {
    if (services.prepare) {
        co_await services.prepare();
    }
    const NotificationPayload payload = NotificationPayload::parse(response.payload);
    client = co_await services.createClient(payload.clientName);
    if (!client) {
        throw Exception(QStringLiteral("Notification tab in background but not logged in!"));
    }
    ClientInitParameters parameters;
    parameters.startSync = false;
    parameters.waitForFirstSync = false;
    parameters.waitUntilLoaded = false;
    co_await client->init(parameters);
    if (!client->isLogged()) {
        throw Exception(QStringLiteral("Notification tab in background but not logged in!"));
    }
    NotificationResponseContext context;
    // The temporary client is the only one the response can be matched with.
    context.clients = {client};
    co_await handleNotificationResponse(std::move(response), std::move(context));
}

} // namespace

QCoro::Task<void> notificationTapBackground(NotificationResponse response,
                                            BackgroundNotificationServices services) {
    NotificationPorts &ports = NotificationPorts::instance();
    // False when no main port is registered or its context object is gone; both lead to the
    // temporary client.
    if (ports.send(NotificationPorts::mainPort, response.toMap())) {
        Logger::instance().info(QStringLiteral("Notification tap sent to main isolate!"));
        co_return;
    }
    Logger::instance().info(QStringLiteral(
        "Main isolate no up - Create temporary client for notification tap intend!"));
    // The port's name stays taken until its "DONE" has arrived.
    QObject *port = new QObject();
    // Copied now because services is moved from before "DONE" arrives.
    std::function<void()> onDone = services.onDone;
    ports.registerPort(NotificationPorts::pushPort, port, [port, onDone](const QVariant &message) {
        if (message.toString() == QLatin1String("DONE")) {
            NotificationPorts::instance().removePort(NotificationPorts::pushPort, port);
            port->deleteLater();
            if (onDone) {
                onDone();
            }
        }
    });
    std::shared_ptr<Client> client;
    std::exception_ptr failure;
    try {
        co_await answerWithTemporaryClient(std::move(response), std::move(services), client);
    } catch (...) {
        // Kept for later, since co_await is not allowed in a handler and the client must still be
        // disposed.
        failure = std::current_exception();
    }
    if (client) {
        try {
            co_await client->dispose(true);
        } catch (const std::exception &e) {
            // Logged and not passed on, so "DONE" is still posted and an earlier failure still
            // reaches the caller.
            Logger::instance().warning(QStringLiteral("Unable to dispose the temporary client"), e);
        }
    }
    // Delivery is queued, so the port's handler runs from the event loop and not inside this call.
    ports.send(NotificationPorts::pushPort, QStringLiteral("DONE"));
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace zv
