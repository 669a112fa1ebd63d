#pragma once

#include "api/cached_stream_controller.h"
#include "api/clock.h"
#include "company/service_messages/service_message.h"
#include "services/l10n.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class AppLockState;
class AppRouter;
class Client;
class ModalRouteStack;
class ServiceMessageCenter;

using ClientList = QList<std::shared_ptr<Client>>;

// Whether the location's path is a page of a signed-in account (not the start, home or
// sign-in pages, nor the page that adds an account).
bool isSignedInRoute(const QString &path);

// The devices page of the account of that client name, where a new sign-in notice leads.
QString devicesLocationOf(const QString &clientName);

// The name the account goes by: its own display name in the first room that has one,
// else the localpart of its user id.
QString accountDisplayName(const Client &client);

// When a sign-in happened, in the app's language: the time of day for today, else the
// date and the time of day.
QString serviceNoticeTime(const QDateTime &at, const QDateTime &now);

// Puts the current service message of every account (a login code, a new sign-in notice,
// a sign-in request) in one dialog above whatever page shows, but only while the user
// can see and act on it: the app is in front, the app lock does not cover it and the page
// belongs to a signed-in account. The view shows the dialog while `dialogOpen` holds and
// reads what it says from the other properties.
class ServiceMessagePrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The service-message prompt belongs to the root view")
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY changed)
    // A message is shown; without one the dialog is empty.
    Q_PROPERTY(bool hasMessage READ hasMessage NOTIFY changed)
    // "", "loginCode", "securityNotice" or "loginApproval" (drawn as its approval card).
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The account that got the message, only while more than one is signed in.
    Q_PROPERTY(QString accountLine READ accountLine NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QString earlierSignIns READ earlierSignIns NOTIFY changed)
    Q_PROPERTY(QStringList notes READ notes NOTIFY changed)
    Q_PROPERTY(QString closeLabel READ closeLabel NOTIFY changed)
    Q_PROPERTY(QString seeDevicesLabel READ seeDevicesLabel NOTIFY changed)
    Q_PROPERTY(bool offersDevices READ offersDevices NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds recheckInterval{250};

    struct Environment {
        ServiceMessageCenter *center = nullptr;
        AppRouter *router = nullptr;
        // None: the app has no lock.
        AppLockState *appLock = nullptr;
        std::shared_ptr<ClientList> clients;
        std::shared_ptr<Clock> clock;
        // Lists the dialog for the back action; none in tests that do not need it.
        ModalRouteStack *modalRoutes = nullptr;
        // Makes the client active and opens its devices.
        std::function<void(Client &)> openDevices;
    };

    explicit ServiceMessagePrompt(Environment environment, QObject *parent = nullptr);
    ~ServiceMessagePrompt() override;

    void onLifecycleChanged(Qt::ApplicationState state);
    // Asks for one check after the current events; more requests before it runs join it.
    void scheduleCheck();
    void dispose();

    bool dialogOpen() const { return record_.has_value(); }
    // What the dialog shows now, if anything.
    const std::optional<ServiceMessage> &shownMessage() const { return shown_; }
    // "", "loginCode", "securityNotice" or "loginApproval".
    QString kind() const;
    bool hasMessage() const { return shown_.has_value(); }
    QString title() const;
    QString accountLine() const;
    QString code() const;
    QString deviceName() const;
    QString detail() const;
    QString earlierSignIns() const;
    QStringList notes() const;
    QString closeLabel() const;
    QString seeDevicesLabel() const;
    bool offersDevices() const;

    // The user closed the dialog.
    Q_INVOKABLE void close();
    // Closes the dialog and opens the devices of the message's account.
    Q_INVOKABLE void seeDevices();

signals:
    void changed();

private:
    struct DialogRecord {
        std::optional<ServiceMessage> message;
        bool closedByPrompt = false;
        Subscription route;
    };

    void check();
    bool mayShow() const;
    bool coveredOrElsewhere() const;
    void openDialog();
    void closeByPrompt();
    void afterDialog(bool closedByUser);
    void rebuild();
    void armRecheck(bool pending);

    Environment env_;
    std::optional<Qt::ApplicationState> lifecycle_;
    bool checkScheduled_ = false;
    bool disposed_ = false;
    std::shared_ptr<void> recheck_;
    std::optional<DialogRecord> record_;
    std::optional<ServiceMessage> shown_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
