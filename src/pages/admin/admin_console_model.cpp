#include "pages/admin/admin_console_model.h"

#include "api/async.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"

#include <QPointer>

#include <algorithm>

namespace zv {

namespace {

const QString managedRoomType = QStringLiteral("com.zavivari.managed_room");

QString aliasLocalpartOf(const QString &alias) {
    if (!alias.startsWith(QLatin1Char('#'))) {
        return {};
    }
    const qsizetype colon = alias.indexOf(QLatin1Char(':'));
    return colon < 0 ? alias.mid(1) : alias.mid(1, colon - 1);
}

} // namespace

EmployeeTeam employeeTeamOf(const QSet<EmployeeRole> &roles) {
    if (roles.contains(EmployeeRole::developer)) {
        return EmployeeTeam::developer;
    }
    return roles.contains(EmployeeRole::caseReporter) ? EmployeeTeam::caseReporter
                                                      : EmployeeTeam::general;
}

QSet<EmployeeRole> employeeTeamRoles(EmployeeTeam team) {
    switch (team) {
    case EmployeeTeam::developer:
        return {EmployeeRole::developer};
    case EmployeeTeam::caseReporter:
        return {EmployeeRole::caseReporter};
    case EmployeeTeam::general:
        break;
    }
    return {};
}

QSet<EmployeeRole> withEmployeeTeam(QSet<EmployeeRole> roles, EmployeeTeam team) {
    roles.remove(EmployeeRole::developer);
    roles.remove(EmployeeRole::caseReporter);
    return roles.unite(employeeTeamRoles(team));
}

bool canManageEmployee(const std::optional<CompanyWhoami> &whoami, const Employee &employee) {
    if (employee.deactivated) {
        return false;
    }
    if (whoami && whoami->isOwner) {
        return true;
    }
    if (employee.owner) {
        return false;
    }
    if (employee.admin) {
        return whoami && whoami->userId == employee.userId;
    }
    return true;
}

bool canDeactivateEmployee(const Employee &employee, const QString &ownUserId,
                           const QSet<QString> &protectedIds, bool viewerIsOwner) {
    if (employee.deactivated || employee.owner || employee.userId == ownUserId ||
        protectedIds.contains(employee.userId)) {
        return false;
    }
    return !employee.admin || viewerIsOwner;
}

QSet<QString> protectedUserIds(const Client &client) {
    QSet<QString> ids;
    for (const std::shared_ptr<Room> &room : client.rooms) {
        if (const RoomEvent *managed = room->stateEvent(managedRoomType)) {
            const QJsonValue owner = managed->content().value(QStringLiteral("owner"));
            if (owner.isString()) {
                ids.insert(owner.toString());
            }
        }
        if (aliasLocalpartOf(room->canonicalAlias()) == QStringLiteral("announcements")) {
            if (const RoomEvent *roles = room->stateEvent(eventType::companyRoles)) {
                ids.insert(roles->sender());
            }
        }
    }
    return ids;
}

AdminConsoleModel::AdminConsoleModel(std::shared_ptr<CompanyApi> companyApi, QObject *parent)
    : QObject(parent)
    , companyApi_(std::move(companyApi)) {}

AdminConsoleModel::~AdminConsoleModel() = default;

void AdminConsoleModel::setWhoami(std::optional<CompanyWhoami> whoami) {
    whoami_ = std::move(whoami);
    notify();
}

void AdminConsoleModel::dispose() {
    disposed_ = true;
}

void AdminConsoleModel::notify() {
    if (!disposed_) {
        emit changed();
    }
}

// Sign-in requests ------------------------------------------------------------------------

void AdminConsoleModel::setDeciding(const QString &requestId, bool deciding) {
    if (deciding) {
        decidingRequestIds_.insert(requestId);
    } else {
        decidingRequestIds_.remove(requestId);
    }
    notify();
}

QCoro::Task<void> AdminConsoleModel::refreshSignInRequests(bool force) {
    if (force || !signInLoad_ || signInLoad_->done()) {
        signInLoad_ = SharedOperation::start(loadSignInRequests());
    }
    const std::shared_ptr<SharedOperation> load = signInLoad_;
    try {
        co_await load->wait();
    } catch (...) {
        // The load keeps its failure in signInError.
    }
}

QCoro::Task<void> AdminConsoleModel::loadSignInRequests() {
    QPointer<AdminConsoleModel> self(this);
    const std::shared_ptr<CompanyApi> api = companyApi_;
    signInLoading_ = true;
    notify();
    std::optional<SignInRequestsOverview> overview;
    std::exception_ptr failure;
    try {
        overview = co_await runCompanyCall(api->fetchSignInRequests());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (overview) {
        signInOverview_ = std::move(*overview);
        signInError_ = nullptr;
    } else {
        signInError_ = failure;
    }
    signInLoading_ = false;
    notify();
}

// Employees -------------------------------------------------------------------------------

int AdminConsoleModel::activeEmployeeCount() const {
    return int(std::count_if(employees_.cbegin(), employees_.cend(),
                             [](const Employee &employee) { return !employee.deactivated; }));
}

void AdminConsoleModel::setEmployees(QList<Employee> employees) {
    employees_ = std::move(employees);
    indexById_.clear();
    indexById_.reserve(employees_.size());
    for (qsizetype i = 0; i < employees_.size(); ++i) {
        indexById_.insert(employees_[i].userId, i);
    }
}

std::optional<Employee> AdminConsoleModel::employeeById(const QString &userId) const {
    const auto found = indexById_.constFind(userId);
    return found == indexById_.constEnd() ? std::nullopt : std::optional(employees_[*found]);
}

void AdminConsoleModel::replaceEmployee(const Employee &employee) {
    const auto found = indexById_.constFind(employee.userId);
    if (found != indexById_.constEnd()) {
        employees_[*found] = employee;
        notify();
    }
}

void AdminConsoleModel::mergeEmployees(const QList<Employee> &employees) {
    QList<Employee> merged = employees_;
    QHash<QString, qsizetype> index = indexById_;
    for (const Employee &fetched : employees) {
        const auto found = index.constFind(fetched.userId);
        if (found == index.constEnd()) {
            index.insert(fetched.userId, merged.size());
            merged.append(fetched);
            continue;
        }
        Employee &current = merged[*found];
        if (pendingChangeUserIds_.contains(fetched.userId)) {
            Employee kept = fetched;
            kept.roles = current.roles;
            kept.admin = current.admin;
            current = std::move(kept);
        } else {
            current = fetched;
        }
    }
    employees_ = std::move(merged);
    indexById_ = std::move(index);
    notify();
}

QCoro::Task<void> AdminConsoleModel::reloadEmployees() {
    QPointer<AdminConsoleModel> self(this);
    const std::shared_ptr<CompanyApi> api = companyApi_;
    const int generation = ++employeesGeneration_;
    employeesLoading_ = true;
    notify();
    std::optional<QList<Employee>> fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await runCompanyCall(api->listEmployees(true, QString()));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != employeesGeneration_) {
        co_return;
    }
    if (fetched) {
        for (Employee &employee : *fetched) {
            if (!pendingChangeUserIds_.contains(employee.userId)) {
                continue;
            }
            if (const std::optional<Employee> shown = employeeById(employee.userId)) {
                employee.roles = shown->roles;
                employee.admin = shown->admin;
            }
        }
        setEmployees(std::move(*fetched));
        employeesError_ = nullptr;
    } else {
        employeesError_ = failure;
    }
    employeesLoading_ = false;
    notify();
}

QCoro::Task<void>
AdminConsoleModel::changeEmployee(QString userId, std::function<void(Employee &)> show,
                                  std::function<QCoro::Task<void>(Employee &)> call) {
    const std::optional<Employee> old = employeeById(userId);
    if (!old || pendingChangeUserIds_.contains(userId)) {
        co_return;
    }
    QPointer<AdminConsoleModel> self(this);
    pendingChangeUserIds_.insert(userId);
    Employee shown = *old;
    show(shown);
    replaceEmployee(shown);
    // The call writes the server's answer into its own copy.
    Employee answered = shown;
    std::exception_ptr failure;
    try {
        co_await call(answered);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return;
    }
    pendingChangeUserIds_.remove(userId);
    if (std::optional<Employee> now = employeeById(userId)) {
        if (failure) {
            now->roles = old->roles;
            now->admin = old->admin;
        } else {
            now->roles = answered.roles;
            now->admin = answered.admin;
        }
        replaceEmployee(*now);
    }
    notify();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> AdminConsoleModel::toggleRole(QString userId, EmployeeRole role, bool enabled) {
    const std::shared_ptr<CompanyApi> api = companyApi_;
    std::function<void(Employee &)> show = [role, enabled](Employee &employee) {
        if (enabled) {
            employee.roles.insert(role);
        } else {
            employee.roles.remove(role);
        }
    };
    std::function<QCoro::Task<void>(Employee &)> call =
        [api, userId, role, enabled](Employee &answered) -> QCoro::Task<void> {
        answered.roles = co_await runCompanyCall(api->setEmployeeRole(userId, role, enabled));
    };
    co_await changeEmployee(userId, std::move(show), std::move(call));
}

QCoro::Task<void> AdminConsoleModel::setAdmin(QString userId, bool admin) {
    const std::shared_ptr<CompanyApi> api = companyApi_;
    std::function<void(Employee &)> show = [admin](Employee &employee) { employee.admin = admin; };
    std::function<QCoro::Task<void>(Employee &)> call =
        [api, userId, admin](Employee &answered) -> QCoro::Task<void> {
        answered.admin = co_await runCompanyCall(api->setEmployeeAdmin(userId, admin));
    };
    co_await changeEmployee(userId, std::move(show), std::move(call));
}

QCoro::Task<void> AdminConsoleModel::changeEmployeeTeam(QString userId, EmployeeTeam team) {
    const std::optional<Employee> employee = employeeById(userId);
    if (!employee) {
        co_return;
    }
    QPointer<AdminConsoleModel> self(this);
    const QSet<EmployeeRole> before = employee->roles;
    const QSet<EmployeeRole> chosen = employeeTeamRoles(team);
    struct Step {
        EmployeeRole role;
        bool enabled;
    };
    QList<Step> steps;
    for (const EmployeeRole role : {EmployeeRole::developer, EmployeeRole::caseReporter}) {
        if (before.contains(role) && !chosen.contains(role)) {
            steps.append(Step{role, false});
        }
    }
    for (const EmployeeRole role : {EmployeeRole::developer, EmployeeRole::caseReporter}) {
        if (chosen.contains(role)) {
            steps.append(Step{role, true});
        }
    }
    // The steps that changed what the employee held, to undo them after a failure.
    QList<Step> made;
    std::exception_ptr failure;
    for (const Step &step : std::as_const(steps)) {
        try {
            co_await toggleRole(userId, step.role, step.enabled);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        if (failure) {
            break;
        }
        if (before.contains(step.role) != step.enabled) {
            made.prepend(step);
        }
    }
    if (!failure) {
        co_return;
    }
    for (const Step &step : std::as_const(made)) {
        try {
            co_await toggleRole(userId, step.role, !step.enabled);
        } catch (...) {
            // The first failure is the one shown; the list reloads on the next visit.
        }
        if (!self) {
            break;
        }
    }
    std::rethrow_exception(failure);
}

// Reported messages -----------------------------------------------------------------------

QCoro::Task<void> AdminConsoleModel::reloadReports() {
    QPointer<AdminConsoleModel> self(this);
    const std::shared_ptr<CompanyApi> api = companyApi_;
    const int generation = ++reportsGeneration_;
    reportsLoading_ = true;
    notify();
    std::optional<QList<CaseReportItem>> fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await runCompanyCall(api->listReports());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != reportsGeneration_) {
        co_return;
    }
    if (fetched) {
        reports_.clear();
        for (CaseReportItem &report : *fetched) {
            if (!handledReportIds_.contains(report.reportId)) {
                reports_.append(std::move(report));
            }
        }
        reportsError_ = nullptr;
        reportsLoaded_ = true;
    } else {
        reportsError_ = failure;
    }
    reportsLoading_ = false;
    notify();
}

QCoro::Task<void> AdminConsoleModel::handleReport(qint64 reportId) {
    if (handlingReportIds_.contains(reportId)) {
        co_return;
    }
    QPointer<AdminConsoleModel> self(this);
    const std::shared_ptr<CompanyApi> api = companyApi_;
    handlingReportIds_.insert(reportId);
    notify();
    std::exception_ptr failure;
    bool gone = false;
    try {
        co_await runCompanyCall(api->handleReport(reportId));
    } catch (const CompanyApiError &error) {
        if (error.error() == QLatin1String("not_found")) {
            gone = true;
        } else {
            failure = std::current_exception();
        }
    }
    if (!self) {
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return;
    }
    if (!failure) {
        handledReportIds_.insert(reportId);
        reports_.erase(std::remove_if(reports_.begin(), reports_.end(),
                                      [reportId](const CaseReportItem &report) {
                                          return report.reportId == reportId;
                                      }),
                       reports_.end());
    }
    if (gone) {
        co_await reloadReports();
        if (!self) {
            co_return;
        }
    }
    handlingReportIds_.remove(reportId);
    notify();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace zv
