#pragma once

#include "api/async.h"
#include "api/clock.h"
#include "api/exception.h"
#include "api/http_client.h"
#include "api/open_id_credentials.h"
#include "company/admin/admin_records.h"
#include "company/admin/sign_in_requests.h"
#include "company/api/company_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;

// Every failure of a company call: the server's error text ("unavailable" when there was
// no usable answer), its HTTP status and its retry_after seconds.
class CompanyApiError : public Exception {
public:
    explicit CompanyApiError(QString error, std::optional<int> status = std::nullopt,
                             std::optional<qint64> retryAfter = std::nullopt);

    const QString &error() const { return error_; }
    const std::optional<int> &status() const { return status_; }
    const std::optional<qint64> &retryAfter() const { return retryAfter_; }

    static CompanyApiError unavailable() { return CompanyApiError(QStringLiteral("unavailable")); }

private:
    QString error_;
    std::optional<int> status_;
    std::optional<qint64> retryAfter_;
};

// Who the company server saw in the OpenID token, and what they may do.
struct CompanyWhoami {
    QString userId;
    bool isAdmin = false;
    bool isApprover = false;
    bool isOwner = false;
    std::optional<qint64> openReports;

    // Fails with a FormatException when a required key is missing or of another type.
    static CompanyWhoami fromJson(const QJsonObject &json);
    bool operator==(const CompanyWhoami &) const = default;
};

// Runs a company call: a CompanyApiError passes unchanged, any other failure becomes
// "unavailable" without status.
template <typename T>
QCoro::Task<T> runCompanyCall(QCoro::Task<T> call) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
        } else {
            co_return co_await std::move(call);
        }
    } catch (const CompanyApiError &) {
        throw;
    } catch (...) {
        throw CompanyApiError::unavailable();
    }
}

// The company server's API for one signed-in account: JSON POSTs that carry an OpenID
// token of the account, so the server can ask the homeserver who calls.
class CompanyApi : public QObject, public std::enable_shared_from_this<CompanyApi> {
    Q_OBJECT

public:
    // Asks for a token with a request the trigger can abort.
    using TokenGetter = std::function<QCoro::Task<OpenIdCredentials>(AbortTrigger)>;

    static constexpr std::chrono::seconds whoamiLifetime{60};

    CompanyApi(QString baseUrl, std::shared_ptr<HttpClient> http, TokenGetter tokenGetter,
               std::shared_ptr<Clock> clock = Clock::system());

    // One per client while its access token stays the same; a new one after it changed.
    static std::shared_ptr<CompanyApi> of(Client &client);

    const QString &baseUrl() const { return baseUrl_; }

    // The answer's JSON object; fails with CompanyApiError.
    QCoro::Task<QJsonObject> post(QString path, QJsonObject body = {});
    // Signs the account's listed devices out; fails with CompanyApiError.
    QCoro::Task<void> deleteDevices(QStringList deviceIds);
    // The cached token, or one fetched for all callers waiting at the time.
    QCoro::Task<QString> openIdToken();
    QCoro::Task<CompanyWhoami> whoami(bool force = false);

    // The requests an approver may decide and the recent decisions ("admin/approvals");
    // updates pendingSignInCount. Fails with CompanyApiError, or a FormatException for a
    // malformed record.
    QCoro::Task<SignInRequestsOverview> fetchSignInRequests();
    // Decides a request with the company sign-in service, with the cached OpenID token.
    // Fails with SignInServiceError.
    QCoro::Task<void> decideSignInRequest(QString requestId, ApprovalDecision decision);

    // Administration (company_admin_api.cpp). Each fails with CompanyApiError; a malformed
    // answer is "unavailable".
    QCoro::Task<QList<Employee>> listEmployees(bool includeDeactivated, QString query);
    QCoro::Task<QString> createEmployee(QString displayName, QString phone,
                                        QSet<EmployeeRole> roles, QString userName);
    QCoro::Task<void> deactivateEmployee(QString userId);
    QCoro::Task<QString> issueLoginCode(QString userId);
    QCoro::Task<IssuedLoginCode> resetLoginCode(QString userId);
    QCoro::Task<IssuedLoginCode> generateLoginId(bool admin, QString displayName,
                                                 QSet<EmployeeRole> roles);
    // The employee's roles now.
    QCoro::Task<QSet<EmployeeRole>> setEmployeeRole(QString userId, EmployeeRole role,
                                                    bool enabled);
    // The administrator flag now.
    QCoro::Task<bool> setEmployeeAdmin(QString userId, bool admin);
    QCoro::Task<QList<EmployeeDevice>> listEmployeeDevices(QString userId);
    // None signs every device of the employee out.
    QCoro::Task<void> logoutEmployee(QString userId, std::optional<QStringList> deviceIds);
    // Updates openReportCount with the total.
    QCoro::Task<QList<CaseReportItem>> listReports();
    QCoro::Task<void> handleReport(qint64 reportId);
    QCoro::Task<void> clearDeveloperChat();

    int pendingSignInCount() const { return pendingSignInCount_; }
    int openReportCount() const { return openReportCount_; }
    void setOpenReportCount(int count);

signals:
    void changed();

private:
    QCoro::Task<void> fetchToken();
    QCoro::Task<void> fetchWhoami();

    QString baseUrl_;
    std::shared_ptr<HttpClient> http_;
    TokenGetter tokenGetter_;
    std::shared_ptr<Clock> clock_;
    std::optional<QString> token_;
    QDateTime tokenExpiry_;
    std::shared_ptr<SharedOperation> tokenFetch_;
    std::optional<CompanyWhoami> whoami_;
    QDateTime whoamiExpiry_;
    std::shared_ptr<SharedOperation> whoamiFetch_;
    int pendingSignInCount_ = 0;
    int openReportCount_ = 0;
};

} // namespace zv
