#include "company/admin/admin_models.h"

#include "client/client.h"
#include "company/api/company_api.h"

#include <algorithm>
#include <limits>

namespace zv {

EmployeesModel::EmployeesModel(std::shared_ptr<CompanyApi> api, QObject *parent)
    : QObject(parent)
    , api_(std::move(api)) {}

void EmployeesModel::setEmployees(QList<Employee> employees) {
    employees_ = std::move(employees);
    indexById_.clear();
    indexById_.reserve(employees_.size());
    for (qsizetype i = 0; i < employees_.size(); ++i) {
        indexById_.insert(employees_[i].userId, i);
    }
    emit changed();
}

std::optional<Employee> EmployeesModel::employeeById(const QString &userId) const {
    const auto found = indexById_.constFind(userId);
    return found == indexById_.constEnd() ? std::nullopt : std::optional(employees_[*found]);
}

void EmployeesModel::replace(const Employee &employee) {
    const auto found = indexById_.constFind(employee.userId);
    if (found != indexById_.constEnd()) {
        employees_[*found] = employee;
    }
}

QCoro::Task<void> EmployeesModel::toggleRole(QString userId, EmployeeRole role, bool enabled) {
    const std::optional<Employee> old = employeeById(userId);
    if (!old || busy_.contains(userId)) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<CompanyApi> api = api_;
    busy_.insert(userId);
    Employee changed = *old;
    if (enabled) {
        changed.roles.insert(role);
    } else {
        changed.roles.remove(role);
    }
    replace(changed);
    emit this->changed();
    std::exception_ptr failure;
    std::optional<QSet<EmployeeRole>> roles;
    try {
        roles = co_await api->setEmployeeRole(userId, role, enabled);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (roles) {
        if (std::optional<Employee> now = employeeById(userId)) {
            now->roles = *roles;
            replace(*now);
        }
    } else {
        replace(*old);
    }
    busy_.remove(userId);
    emit this->changed();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> EmployeesModel::setAdmin(QString userId, bool admin) {
    const std::optional<Employee> old = employeeById(userId);
    if (!old || busy_.contains(userId)) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<CompanyApi> api = api_;
    busy_.insert(userId);
    Employee changed = *old;
    changed.admin = admin;
    replace(changed);
    emit this->changed();
    std::exception_ptr failure;
    std::optional<bool> now;
    try {
        now = co_await api->setEmployeeAdmin(userId, admin);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (now) {
        if (std::optional<Employee> current = employeeById(userId)) {
            current->admin = *now;
            replace(*current);
        }
    } else {
        replace(*old);
    }
    busy_.remove(userId);
    emit this->changed();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

EmployeeSearch::EmployeeSearch(std::shared_ptr<CompanyApi> api, EmployeesModel &model,
                               QObject *parent)
    : QObject(parent)
    , api_(std::move(api))
    , model_(model) {}

QCoro::Task<void> EmployeeSearch::run(QString text, bool includeDeactivated) {
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<CompanyApi> api = api_;
    const int request = ++request_;
    loading_ = true;
    emit changed();
    std::optional<QList<Employee>> found;
    std::exception_ptr failure;
    try {
        found = co_await api->listEmployees(includeDeactivated, text.trimmed());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || request != request_) {
        co_return;
    }
    if (found) {
        error_ = nullptr;
        model_.setEmployees(std::move(*found));
    } else {
        error_ = failure;
    }
    loading_ = false;
    emit changed();
}

EmployeeDevicesView::EmployeeDevicesView(std::shared_ptr<CompanyApi> api, QString userId,
                                         bool loadingAllowed, QObject *parent)
    : QObject(parent)
    , api_(std::move(api))
    , userId_(std::move(userId))
    , loadingAllowed_(loadingAllowed) {}

QCoro::Task<void> EmployeeDevicesView::load() {
    if (loading_ || !loadingAllowed_) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<CompanyApi> api = api_;
    const int request = ++request_;
    loading_ = true;
    emit changed();
    std::optional<QList<EmployeeDevice>> found;
    std::exception_ptr failure;
    try {
        found = co_await api->listEmployeeDevices(userId_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || request != request_) {
        co_return;
    }
    if (found) {
        // Newest seen first, in whole seconds; devices never seen last.
        const auto seconds = [](const EmployeeDevice &device) {
            return device.lastSeen ? device.lastSeen->toSecsSinceEpoch()
                                   : std::numeric_limits<qint64>::min();
        };
        std::stable_sort(found->begin(), found->end(),
                         [&](const EmployeeDevice &a, const EmployeeDevice &b) {
                             return seconds(a) > seconds(b);
                         });
        devices_ = std::move(*found);
        error_ = nullptr;
    } else {
        error_ = failure;
    }
    loading_ = false;
    emit changed();
}

ReportsModel::ReportsModel(std::shared_ptr<CompanyApi> api, QObject *parent)
    : QObject(parent)
    , api_(std::move(api)) {}

QCoro::Task<void> ReportsModel::reload() {
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<CompanyApi> api = api_;
    const int request = ++request_;
    loading_ = true;
    emit changed();
    std::optional<QList<CaseReportItem>> found;
    std::exception_ptr failure;
    try {
        found = co_await api->listReports();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || request != request_) {
        co_return;
    }
    if (found) {
        reports_.clear();
        for (const CaseReportItem &report : std::as_const(*found)) {
            if (!handled_.contains(report.reportId)) {
                reports_.append(report);
            }
        }
        error_ = nullptr;
        loaded_ = true;
    } else {
        error_ = failure;
    }
    loading_ = false;
    emit changed();
}

QCoro::Task<void> ReportsModel::handle(qint64 reportId) {
    if (inProgress_.contains(reportId)) {
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<CompanyApi> api = api_;
    inProgress_.insert(reportId);
    emit changed();
    std::exception_ptr failure;
    bool gone = false;
    try {
        co_await api->handleReport(reportId);
    } catch (const CompanyApiError &error) {
        if (error.error() == QLatin1String("not_found")) {
            gone = true;
        } else {
            failure = std::current_exception();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        co_return;
    }
    if (!failure) {
        handled_.insert(reportId);
        reports_.erase(std::remove_if(reports_.begin(), reports_.end(),
                                      [reportId](const CaseReportItem &report) {
                                          return report.reportId == reportId;
                                      }),
                       reports_.end());
    }
    if (gone) {
        co_await reload();
        if (!*alive) {
            co_return;
        }
    }
    inProgress_.remove(reportId);
    emit changed();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<bool> afterEmployeeLogout(Client &client, QString userId,
                                      std::optional<QStringList> deviceIds) {
    const bool own = client.userID() == userId &&
                     (!deviceIds || (client.deviceID() && deviceIds->contains(*client.deviceID())));
    if (!own) {
        co_return false;
    }
    co_await client.clearSession(SessionClearReason::logout);
    co_return true;
}

} // namespace zv
