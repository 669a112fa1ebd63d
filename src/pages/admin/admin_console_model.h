#pragma once

#include "company/admin/admin_records.h"
#include "company/admin/sign_in_requests.h"
#include "company/api/company_api.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class SharedOperation;

// Which of the three groups an employee belongs to; the sign-in approver is chosen apart.
enum class EmployeeTeam { general, caseReporter, developer };

// developer for a set with developer, else caseReporter for one with caseReporter, else general.
EmployeeTeam employeeTeamOf(const QSet<EmployeeRole> &roles);
// The roles a team stands for: {developer}, {caseReporter} or none.
QSet<EmployeeRole> employeeTeamRoles(EmployeeTeam team);
// The roles outside developer and caseReporter kept, and the team's one added.
QSet<EmployeeRole> withEmployeeTeam(QSet<EmployeeRole> roles, EmployeeTeam team);

// Whether the viewer may change the employee: never a deactivated one; the owner everybody
// else; nobody else the owner; an administrator only himself; anybody every other employee.
bool canManageEmployee(const std::optional<CompanyWhoami> &whoami, const Employee &employee);
// Whether "Deactivate account" is offered: never for a deactivated employee, the owner, the
// viewer himself or a protected user; an administrator only by the owner.
bool canDeactivateEmployee(const Employee &employee, const QString &ownUserId,
                           const QSet<QString> &protectedIds, bool viewerIsOwner);
// The owners of managed rooms and whoever set the company roles in the announcements room:
// their accounts hold the company's rooms together and are never deactivated.
QSet<QString> protectedUserIds(const Client &client);

// The one model the administration pages share for one visit of the area, made for the
// company API of the active account and fixed to it for its life: the viewer's roles, the
// sign-in requests, the employees and the reported messages, with their loads and the
// changes in flight. Loads keep their last good data and store their failure; the newest of
// overlapping loads wins. Changes show at once, one per employee or report, and are undone
// when the server refuses. A disposed model notifies nobody: answers that arrive after the
// visit change fields but wake no page.
class AdminConsoleModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the administration area's gate")
    Q_PROPERTY(bool whoamiKnown READ whoamiKnown NOTIFY changed)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY changed)
    Q_PROPERTY(bool isApprover READ isApprover NOTIFY changed)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
    Q_PROPERTY(bool employeesLoading READ employeesLoading NOTIFY changed)
    Q_PROPERTY(bool hasEmployeesError READ hasEmployeesError NOTIFY changed)
    Q_PROPERTY(bool hasSignInError READ hasSignInError NOTIFY changed)
    Q_PROPERTY(int activeEmployeeCount READ activeEmployeeCount NOTIFY changed)

public:
    explicit AdminConsoleModel(std::shared_ptr<CompanyApi> companyApi, QObject *parent = nullptr);
    ~AdminConsoleModel() override;

    const std::shared_ptr<CompanyApi> &companyApi() const { return companyApi_; }
    const std::optional<CompanyWhoami> &whoami() const { return whoami_; }
    void setWhoami(std::optional<CompanyWhoami> whoami);
    bool whoamiKnown() const { return whoami_.has_value(); }
    bool isAdmin() const { return whoami_ && whoami_->isAdmin; }
    bool isApprover() const { return whoami_ && whoami_->isApprover; }
    bool isOwner() const { return whoami_ && whoami_->isOwner; }

    // Sign-in requests.
    const SignInRequestsOverview &signInOverview() const { return signInOverview_; }
    const std::exception_ptr &signInError() const { return signInError_; }
    bool hasSignInError() const { return bool(signInError_); }
    bool signInLoading() const { return signInLoading_; }
    const QSet<QString> &decidingRequestIds() const { return decidingRequestIds_; }
    void setDeciding(const QString &requestId, bool deciding);
    // A second caller while a load runs waits for that load (unless forced).
    QCoro::Task<void> refreshSignInRequests(bool force = false);

    // Employees.
    const QList<Employee> &employees() const { return employees_; }
    const std::exception_ptr &employeesError() const { return employeesError_; }
    bool hasEmployeesError() const { return bool(employeesError_); }
    bool employeesLoading() const { return employeesLoading_; }
    int activeEmployeeCount() const;
    const QSet<QString> &pendingChangeUserIds() const { return pendingChangeUserIds_; }
    std::optional<Employee> employeeById(const QString &userId) const;
    void replaceEmployee(const Employee &employee);
    // Puts a search answer in: known records in place, new ones at the end; a record with a
    // change in flight keeps the roles and admin flag shown.
    void mergeEmployees(const QList<Employee> &employees);
    // The whole list, deactivated ones too. Never throws.
    QCoro::Task<void> reloadEmployees();
    // Both show the change at once and do nothing while another change of the employee runs;
    // on failure they put the old record back and pass the failure on.
    QCoro::Task<void> toggleRole(QString userId, EmployeeRole role, bool enabled);
    QCoro::Task<void> setAdmin(QString userId, bool admin);
    // Switches off the held roles outside the team (the approver aside), then on the team's
    // role, one call after the other. When one fails, the calls made are undone before the
    // failure passes on, so the employee keeps the team he had.
    QCoro::Task<void> changeEmployeeTeam(QString userId, EmployeeTeam team);

    // Reported messages.
    const QList<CaseReportItem> &reports() const { return reports_; }
    const std::exception_ptr &reportsError() const { return reportsError_; }
    bool reportsLoading() const { return reportsLoading_; }
    bool reportsLoaded() const { return reportsLoaded_; }
    const QSet<qint64> &handlingReportIds() const { return handlingReportIds_; }
    const QSet<qint64> &handledReportIds() const { return handledReportIds_; }
    // Never throws; reports handled during this visit stay off the list.
    QCoro::Task<void> reloadReports();
    // A report the server no longer knows counts as handled and the list reloads; other
    // failures pass on. Nothing is sent while the report's handling runs.
    QCoro::Task<void> handleReport(qint64 reportId);

    bool disposed() const { return disposed_; }
    void dispose();

signals:
    void changed();

private:
    void notify();
    void setEmployees(QList<Employee> employees);
    // Shows the changed record, awaits the call, and takes the server's part of the answer or
    // puts the old record back.
    QCoro::Task<void> changeEmployee(QString userId, std::function<void(Employee &)> show,
                                     std::function<QCoro::Task<void>(Employee &)> call);
    QCoro::Task<void> loadSignInRequests();

    std::shared_ptr<CompanyApi> companyApi_;
    std::optional<CompanyWhoami> whoami_;
    SignInRequestsOverview signInOverview_;
    QList<Employee> employees_;
    QHash<QString, qsizetype> indexById_;
    std::exception_ptr signInError_;
    std::exception_ptr employeesError_;
    bool signInLoading_ = false;
    bool employeesLoading_ = false;
    QSet<QString> pendingChangeUserIds_;
    QSet<QString> decidingRequestIds_;
    QList<CaseReportItem> reports_;
    std::exception_ptr reportsError_;
    bool reportsLoading_ = false;
    bool reportsLoaded_ = false;
    QSet<qint64> handlingReportIds_;
    QSet<qint64> handledReportIds_;
    bool disposed_ = false;
    int employeesGeneration_ = 0;
    int reportsGeneration_ = 0;
    std::shared_ptr<SharedOperation> signInLoad_;
};

} // namespace zv
