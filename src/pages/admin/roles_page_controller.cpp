#include "pages/admin/roles_page_controller.h"

#include "api/async.h"
#include "api/clock.h"
#include "company/admin/admin_api_error_text.h"
#include "pages/admin/admin_console_model.h"
#include "pages/admin/admin_forms.h"

#include <QCoreApplication>

namespace zv {

namespace {

const EmployeeRole allRoles[] = {EmployeeRole::developer, EmployeeRole::caseReporter,
                                 EmployeeRole::loginApprover};

std::optional<EmployeeRole> roleNamed(const QString &name) {
    for (const EmployeeRole role : allRoles) {
        if (employeeRoleName(role) == name) {
            return role;
        }
    }
    return std::nullopt;
}

QString withoutDashes(QString text) {
    return text.remove(QLatin1Char('-'));
}

} // namespace

QStringList employeeRoleDescription(EmployeeRole role) {
    switch (role) {
    case EmployeeRole::developer:
        return qtTrId("adminRoleDeveloperAllows").split(QLatin1Char('\n'));
    case EmployeeRole::caseReporter:
        return qtTrId("adminRoleCaseReporterAllows").split(QLatin1Char('\n'));
    case EmployeeRole::loginApprover:
        break;
    }
    return qtTrId("adminRoleLoginApproverAllows").split(QLatin1Char('\n'));
}

bool rolePickerMatches(const Employee &employee, const QString &query) {
    const QString wanted = query.trimmed().toLower();
    if (wanted.isEmpty()) {
        return true;
    }
    if (employee.displayName.toLower().contains(wanted) ||
        employee.userId.toLower().contains(wanted)) {
        return true;
    }
    const QString digits = withoutDashes(wanted);
    return employee.phone && !digits.isEmpty() && withoutDashes(*employee.phone).contains(digits);
}

RolesPageController::RolesPageController(AdminConsoleModel *model, std::shared_ptr<Clock> clock,
                                         std::function<void(const QString &)> go, QObject *parent)
    : QObject(parent)
    , model_(model)
    , clock_(std::move(clock))
    , go_(std::move(go)) {
    if (model_) {
        connect(model_, &AdminConsoleModel::changed, this, &RolesPageController::changed);
    }
}

RolesPageController::~RolesPageController() {
    dispose();
}

bool RolesPageController::allowed() const {
    return model_ && model_->isAdmin();
}

bool RolesPageController::loading() const {
    return model_ && model_->employeesLoading();
}

bool RolesPageController::hasError() const {
    return model_ && model_->hasEmployeesError();
}

bool RolesPageController::mayRemove(const Employee &holder) const {
    if (model_->pendingChangeUserIds().contains(holder.userId)) {
        return false;
    }
    if (model_->isOwner()) {
        return true;
    }
    const QString viewer = model_->whoami() ? model_->whoami()->userId : QString();
    return !holder.owner && (!holder.admin || holder.userId == viewer);
}

QList<RoleGroup> RolesPageController::groups() const {
    QList<RoleGroup> groups;
    if (!model_) {
        return groups;
    }
    const QDateTime now = clock_->now();
    for (const EmployeeRole role : allRoles) {
        RoleGroup group;
        group.role = employeeRoleName(role);
        group.title = employeeRoleLabel(role);
        group.description = employeeRoleDescription(role);
        for (const Employee &employee : model_->employees()) {
            if (!employee.deactivated && employee.roles.contains(role)) {
                group.holders.append({employeeRow(employee, now, false), mayRemove(employee)});
            }
        }
        group.countText = qtTrId("adminPeopleCount").arg(group.holders.size());
        groups.append(group);
    }
    return groups;
}

QList<EmployeeRow> RolesPageController::candidates(const QString &roleName,
                                                   const QString &query) const {
    QList<EmployeeRow> rows;
    const std::optional<EmployeeRole> role = roleNamed(roleName);
    if (!model_ || !role) {
        return rows;
    }
    const QDateTime now = clock_->now();
    for (const Employee &employee : model_->employees()) {
        if (canManageEmployee(model_->whoami(), employee) && !employee.roles.contains(*role) &&
            rolePickerMatches(employee, query)) {
            rows.append(employeeRow(employee, now, false));
        }
    }
    return rows;
}

void RolesPageController::reload() {
    if (!disposed_ && allowed()) {
        runDetached(model_->reloadEmployees());
    }
}

void RolesPageController::open(const QString &userId) {
    if (!disposed_ && go_) {
        go_(adminEmployeeRoute(userId));
    }
}

void RolesPageController::setHolder(const QString &userId, const QString &roleName, bool holds) {
    const std::optional<EmployeeRole> role = roleNamed(roleName);
    if (!disposed_ && allowed() && role) {
        runDetached(setHolderTask(userId, *role, holds));
    }
}

QCoro::Task<void> RolesPageController::setHolderTask(QString userId, EmployeeRole role,
                                                     bool holds) {
    if (disposed_ || !model_) {
        co_return;
    }
    QPointer<RolesPageController> self(this);
    QPointer<AdminConsoleModel> model = model_;
    std::exception_ptr failure;
    try {
        co_await model->toggleRole(userId, role, holds);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && !self->disposed_) {
        emit self->errorReported(adminApiErrorText(failure));
    }
}

void RolesPageController::dispose() {
    disposed_ = true;
}

} // namespace zv
