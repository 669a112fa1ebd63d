#pragma once

#include "api/clock.h"
#include "api/http_client.h"
#include "company/api/company_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

// An external company system the employee's account is linked to.
struct LinkedAccount {
    QString siteName;
    QString account;
    QDateTime linkedAt;
    std::optional<QDateTime> lastLoginAt;

    // Fails with QrLoginError unavailable when a field is missing or not readable.
    static LinkedAccount fromJson(const QJsonObject &json);
    bool operator==(const LinkedAccount &) const = default;
};

// The company server's "/ext/" endpoints. Failures are QrLoginErrors.
class CompanyExtApi {
public:
    CompanyExtApi(QString baseUrl, std::shared_ptr<HttpClient> http,
                  std::shared_ptr<Clock> clock = Clock::system(),
                  std::chrono::milliseconds timeout = companyRequestTimeout);

    QCoro::Task<QJsonObject> post(QString path, QJsonObject body);

private:
    QString baseUrl_;
    std::shared_ptr<HttpClient> http_;
    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds timeout_;
};

QCoro::Task<QList<LinkedAccount>> fetchLinkedAccounts(CompanyExtApi &api, QString openIdToken);

} // namespace zv
