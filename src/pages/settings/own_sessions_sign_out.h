#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class Client;
class CompanyApi;
class DialogHost;

// One of the account's own sessions as the devices list shows it.
struct OwnSession {
    QString deviceId;
    QString displayName;
};

// Signing the account's own sessions out of the active sessions list. The company server
// ends them, so that the company sees every device that goes; when the list holds this
// device, this account is signed out here too and the app goes to "/".
class OwnSessionsSignOut : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    static constexpr int messageDurationMs = 4000;

    struct Environment {
        std::shared_ptr<Client> client;
        DialogHost *dialogs = nullptr;
        // The company server of `client`; none: CompanyApi::of it.
        std::function<std::shared_ptr<CompanyApi>()> companyApi;
        std::function<void(const QString &location)> go;
    };

    explicit OwnSessionsSignOut(Environment environment, QObject *parent = nullptr);

    bool busy() const { return busy_; }
    // The question: "Sign out <name>?" for one session, "Sign out all other devices?" for more.
    static QString question(const QList<OwnSession> &sessions);
    QCoro::Task<void> signOutOwnDevices(QList<OwnSession> sessions);

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);
    // The sessions changed: the section loads its list again.
    void devicesChanged();

private:
    Environment environment_;
    bool busy_ = false;
};

} // namespace zv
