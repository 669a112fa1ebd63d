#pragma once

#include "api/clock.h"
#include "api/exception.h"
#include "api/http_client.h"
#include "company/api/company_json.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

enum class QrLoginErrorKind { invalid, expired, rateLimited, unavailable };

// A refusal or failure of the QR sign-in endpoints (and of the "/ext/" endpoints).
class QrLoginError : public Exception {
public:
    explicit QrLoginError(QrLoginErrorKind kind);
    QrLoginErrorKind kind() const { return kind_; }

private:
    QrLoginErrorKind kind_;
};

// The error kind of a non-200 status of these endpoints.
QrLoginErrorKind qrLoginErrorKindForStatus(int status);

// Posts to an extension endpoint of the company server and reads its JSON object. A
// transport failure or an unreadable answer is "unavailable", an error status
// its kind (QrLoginError).
QCoro::Task<QJsonObject> postCompanyExtensionJson(std::shared_ptr<HttpClient> http,
                                                  std::shared_ptr<Clock> clock, QUrl url,
                                                  QJsonObject body,
                                                  std::chrono::milliseconds timeout);

struct QrLoginSession {
    QString sessionId;
    QString pollToken;
    qint64 expiresIn = 0;

    static QrLoginSession fromJson(const QJsonObject &json);
    bool operator==(const QrLoginSession &) const = default;
};

// pending: not scanned yet; claimed: scanned, the phone's user has not decided yet.
enum class QrLoginStatus { pending, claimed, approved, rejected, expired };

struct QrLoginPollResult {
    QrLoginStatus status = QrLoginStatus::pending;
    // Set for approved.
    std::optional<QString> loginToken;

    static QrLoginPollResult fromJson(const QJsonObject &json);
};

// The link the QR code shows: "com.zavivari.chat://qr-login?sid=<session>&hs=<host>".
QString qrLoginPayload(const QString &sessionId, const QString &homeserverHost);

// The company server's QR sign-in, for a device that is not signed in yet.
class QrLoginApi {
public:
    QrLoginApi(QString baseUrl, std::shared_ptr<HttpClient> http,
               std::shared_ptr<Clock> clock = Clock::system(),
               std::chrono::milliseconds timeout = companyRequestTimeout);

    QCoro::Task<QJsonObject> post(QString path, QMap<QString, QString> body);
    QCoro::Task<QrLoginSession> create(QString deviceName);
    QCoro::Task<QrLoginPollResult> poll(QrLoginSession session);

private:
    QString baseUrl_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds timeout_;
};

} // namespace zv
