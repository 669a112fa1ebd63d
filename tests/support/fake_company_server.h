#pragma once

#include "fake_http_server.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace zv::testing {

// The company server for tests and the development server: JSON POST endpoints under a
// base path, each one scripted by a route or a queued answer, with the sign-in endpoints
// "request" and "verify" working out of the box. Their login tokens are accepted by a
// FakeHomeserver that shares the JWT secret (both default to defaultJwtSecret()).
class FakeCompanyServer : public QObject {
    Q_OBJECT

public:
    static constexpr const char *defaultLoginCode = "123456";
    static constexpr int maxCodeAttempts = 5;

    explicit FakeCompanyServer(quint16 port = 0, QString basePath = QStringLiteral("/company/v1"),
                               QObject *parent = nullptr);
    ~FakeCompanyServer() override;

    FakeHttpServer &server() { return server_; }
    const FakeHttpServer &server() const { return server_; }
    // The server's address with the base path, no trailing "/" (the otpServiceUrl).
    QUrl baseUrl() const;
    QString basePath() const { return basePath_; }

    // Endpoints are named relative to the base path, e.g. "admin/whoami"; all are POST.
    // Later routes take precedence; queued answers go first, in order.
    void route(const QString &endpoint, FakeHttpServer::Handler handler);
    void enqueue(const QString &endpoint, ScriptedResponse response);
    // Requests to one endpoint, or to every endpoint when empty, in arrival order.
    QList<RecordedRequest> requests(const QString &endpoint = {}) const;
    int requestCount(const QString &endpoint = {}) const;
    RecordedRequest lastRequest(const QString &endpoint = {}) const;

    // Sign-in state. Phone numbers are kept as ten digits beginning with 0.
    void addEmployee(const QString &phone, const QString &userId);
    void setLoginCode(QString code) { loginCode_ = std::move(code); }
    QString loginCode() const { return loginCode_; }
    void setJwtSecret(QByteArray secret) { jwtSecret_ = std::move(secret); }
    QString issueLoginToken(const QString &userId) const;

    // "0812345678" for "+66 81-234-5678", "66812345678" or "812345678"; empty when the
    // text is no Thai mobile number.
    static QString normalizePhone(const QString &phone);

private:
    struct PendingCode {
        QString userId;
        int failedAttempts = 0;
    };

    QString endpointPath(const QString &endpoint) const;
    ScriptedResponse requestLoginCode(const RecordedRequest &request);
    ScriptedResponse verifyLoginCode(const RecordedRequest &request);

    FakeHttpServer server_;
    QString basePath_;
    QString loginCode_ = QString::fromLatin1(defaultLoginCode);
    QByteArray jwtSecret_;
    QHash<QString, QString> employees_;
    QHash<QString, PendingCode> pendingCodes_;
    int counter_ = 0;
};

} // namespace zv::testing
