#pragma once

#include "fake_http_server.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace zv::testing {

// The Telegram bridge's provisioning API for tests and the development server, standing in
// for Telegram: "whoami", the "qr" and "phone" login flows, "logout", "contacts",
// "search_users", "resolve_identifier", "create_dm" and "create_group" under a base path.
// Every request needs "user_id" and a Bearer token the token check accepts (401 else).
class FakeTelegramBridge : public QObject {
    Q_OBJECT

public:
    static constexpr const char *loginCode = "12345";
    static constexpr const char *twoFactorPassword = "secret";

    explicit FakeTelegramBridge(quint16 port = 0,
                                QString basePath = QStringLiteral("/_telegram/provision/v3"),
                                QObject *parent = nullptr);
    // The bridge under its base path on a server that serves more (the development server's
    // company server), which must outlive it.
    FakeTelegramBridge(FakeHttpServer &shared, QString basePath, QObject *parent = nullptr);
    ~FakeTelegramBridge() override;

    FakeHttpServer &server() { return *server_; }
    // The server's address with the base path (the telegramBridgeUrl setting).
    QUrl baseUrl() const;
    QString basePath() const { return basePath_; }
    // The path of an endpoint under the base path, e.g. path("whoami").
    QString path(const QString &endpoint) const;

    // Decides whether a Bearer token may act for a user; any non-empty token by default.
    void setTokenCheck(std::function<bool(const QString &token, const QString &userId)> check) {
        tokenCheck_ = std::move(check);
    }

    // A linked Telegram account of the user, as whoami lists it.
    struct Login {
        QString id;
        QString name;
        QString phone;
        QString username;
        QString profileName;
        QString spaceRoom;
        QString state = QStringLiteral("CONNECTED");

        static Login make(QString id, QString state = QStringLiteral("CONNECTED"),
                          QString spaceRoom = {}) {
            Login login;
            login.id = std::move(id);
            login.state = std::move(state);
            login.spaceRoom = std::move(spaceRoom);
            return login;
        }
    };
    void addLogin(const QString &userId, Login login);
    void setLoginState(const QString &userId, const QString &loginId, const QString &state);
    QList<Login> logins(const QString &userId) const { return logins_.value(userId); }
    // Called with each account a login flow links (the development server makes its space).
    std::function<Login(const QString &userId, Login login)> onLinked;

    // The room of a chat that create_dm or create_group makes for the user (the development
    // server makes it on its homeserver); without one the answers name rooms nobody has.
    std::function<QString(const QString &userId, const QString &identifier)> onCreateDm;
    std::function<QString(const QString &userId, const QString &name,
                          const QStringList &participants)>
        onCreateGroup;

    // Telegram users the contacts calls find, for every login.
    void addContact(QJsonObject contact) { contacts_.append(std::move(contact)); }

    // QR waits (POST login/step/.../display_and_wait of the qr flow) are held until the test
    // scans or renews the code; with an auto-scan delay they complete after it by themselves.
    int heldQrWaits() const { return int(qrWaits_.size()); }
    // Completes every held wait: the account is linked.
    void scanQrCode();
    // Answers every held wait with a new code.
    void renewQrCode();
    void setAutoScanDelayMs(int delayMs) { autoScanDelayMs_ = delayMs; }

    QList<RecordedRequest> requests(const QString &endpoint = {}) const;
    int requestCount(const QString &endpoint = {}) const;

private:
    struct QrWait {
        QString userId;
        QString loginProcess;
        Responder responder;
    };
    struct LoginProcess {
        QString userId;
        QString flow;
        int stage = 0;
        QString phone;
        int codeSerial = 0;
    };

    void installRoutes();
    bool authorised(const RecordedRequest &request) const;
    QJsonObject whoami(const QString &userId) const;
    QJsonObject qrStep(const QString &processId);
    QJsonObject completeStep(const QString &processId);
    void handleStep(const RecordedRequest &request, Responder responder);

    std::unique_ptr<FakeHttpServer> own_;
    FakeHttpServer *server_ = nullptr;
    QString basePath_;
    std::function<bool(const QString &, const QString &)> tokenCheck_;
    QHash<QString, QList<Login>> logins_;
    QList<QJsonObject> contacts_;
    QHash<QString, LoginProcess> processes_;
    QList<QrWait> qrWaits_;
    int autoScanDelayMs_ = -1;
    int serial_ = 0;
};

} // namespace zv::testing
