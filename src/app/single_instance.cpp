/*
 * Lets one start of the app hold a name on the session bus and take links from later starts.
 * claim() exports this object and then registers the name; if another start holds the name it
 * returns false, and passLinks() can then call OpenLinks on that holder. A missing bus or a failed
 * registration does not keep the app from running: claim() logs it and returns true.
 */
#include "app/single_instance.h"

#include "api/logger.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <qcorodbuspendingcall.h>

namespace zv {

namespace {
// Bounds the wait for a running app that does not answer: after five seconds the call ends with an
// error reply and passLinks() gives false.
constexpr int passLinksTimeoutMs = 5000;
} // namespace

SingleInstance::SingleInstance(QDBusConnection bus,
                               std::function<void(const QStringList &)> openLinks, QString service,
                               QObject *parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , openLinks_(std::move(openLinks))
    , service_(std::move(service)) {}

SingleInstance::~SingleInstance() {
    // Set only once both registrations succeeded, so a start that lost the name, or ran without a
    // bus, gives nothing back.
    if (claimed_) {
        bus_.unregisterObject(objectPath);
        bus_.unregisterService(service_);
    }
}

bool SingleInstance::claim() {
    if (!bus_.isConnected()) {
        Logger::instance().info(
            QStringLiteral("No session bus: a later start of the app cannot reach this one"));
        return true;
    }
    QDBusConnectionInterface *names = bus_.interface();
    if (names && names->isServiceRegistered(service_)) {
        return false;
    }
    // The object is exported before the name is taken, so a later start that finds the name
    // registered also finds OpenLinks there to call.
    if (!bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) {
        Logger::instance().warning(QStringLiteral("Unable to register the app on the session bus"),
                                   bus_.lastError().message());
        return true;
    }
    if (!bus_.registerService(service_)) {
        bus_.unregisterObject(objectPath);
        // Taken between the check and the registration: that start runs.
        if (names && names->isServiceRegistered(service_)) {
            return false;
        }
        Logger::instance().warning(QStringLiteral("Unable to register the app on the session bus"),
                                   bus_.lastError().message());
        return true;
    }
    claimed_ = true;
    return true;
}

QCoro::Task<bool> SingleInstance::passLinks(QStringList links) {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, objectPath, interfaceName,
                                                       QStringLiteral("OpenLinks"));
    // The whole list travels as one argument, matching the slot's single QStringList. An empty
    // list is sent too and still reaches the running app.
    call << links;
    const QDBusPendingCall pending = bus_.asyncCall(call, passLinksTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        Logger::instance().warning(QStringLiteral("Unable to pass the links to the running app"),
                                   reply.errorMessage());
        co_return false;
    }
    co_return true;
}

void SingleInstance::OpenLinks(const QStringList &links) {
    if (openLinks_) {
        openLinks_(links);
    }
}

} // namespace zv
