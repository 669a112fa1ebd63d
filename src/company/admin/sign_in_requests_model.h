#pragma once

#include "api/async.h"
#include "company/admin/sign_in_requests.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace zv {

class CompanyApi;

// The sign-in requests an approver decides, as the administration pages share them: the last
// overview (kept when a later load fails), the last load error, the loading flag and the
// requests being decided.
class SignInRequestsModel : public QObject {
    Q_OBJECT

public:
    explicit SignInRequestsModel(std::shared_ptr<CompanyApi> api, QObject *parent = nullptr);
    ~SignInRequestsModel() override;

    const std::optional<SignInRequestsOverview> &overview() const { return overview_; }
    // The failure of the last load; none after a good one.
    const std::exception_ptr &lastError() const { return lastError_; }
    bool loading() const { return loading_; }
    bool isBusy(const QString &requestId) const { return busy_.contains(requestId); }
    // Names of colleagues, for the deciders of recent decisions.
    void setEmployeeNames(QHash<QString, QString> names) { employeeNames_ = std::move(names); }
    std::optional<QString> employeeName(const QString &userId) const;

    // Loads the requests; a load already running is joined, and a forced refresh loads
    // again after it.
    QCoro::Task<void> refresh(bool force = false);
    // Decides the request (a second decision while one runs does nothing) and reloads. A
    // request decided elsewhere or expired just reloads; other failures pass to the caller.
    QCoro::Task<void> decide(QString requestId, ApprovalDecision decision);
    void dispose();

signals:
    void changed();

private:
    QCoro::Task<void> load();

    std::shared_ptr<CompanyApi> api_;
    std::optional<SignInRequestsOverview> overview_;
    std::exception_ptr lastError_;
    bool loading_ = false;
    bool disposed_ = false;
    std::shared_ptr<SharedOperation> inFlight_;
    QSet<QString> busy_;
    QHash<QString, QString> employeeNames_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zv
