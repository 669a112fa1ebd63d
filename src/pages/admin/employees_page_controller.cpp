#include "pages/admin/employees_page_controller.h"

#include "api/async.h"
#include "company/admin/admin_api_error_text.h"
#include "company/api/company_api.h"
#include "pages/admin/admin_console_model.h"
#include "pages/admin/admin_forms.h"

namespace zv {

EmployeesPageController::EmployeesPageController(AdminConsoleModel *model,
                                                 EmployeesPageEnvironment environment,
                                                 QObject *parent)
    : QObject(parent)
    , model_(model)
    , env_(std::move(environment)) {
    if (model_) {
        connect(model_, &AdminConsoleModel::changed, this, &EmployeesPageController::changed);
    }
}

EmployeesPageController::~EmployeesPageController() {
    dispose();
}

bool EmployeesPageController::allowed() const {
    return model_ && model_->isAdmin();
}

void EmployeesPageController::setQuery(const QString &query) {
    if (disposed_ || query == query_) {
        return;
    }
    query_ = query;
    // An answer to the text before is no longer wanted.
    ++request_;
    debounceTimer_ = env_.clock->callAfter(debounce, [this] {
        debounceTimer_.reset();
        load();
    });
    emit changed();
}

void EmployeesPageController::setIncludeDeactivated(bool include) {
    if (disposed_ || include == includeDeactivated_) {
        return;
    }
    includeDeactivated_ = include;
    emit changed();
    load();
}

QString EmployeesPageController::errorText() const {
    return error_ ? adminApiErrorText(error_) : QString();
}

QList<EmployeeRow> EmployeesPageController::rows() const {
    QList<EmployeeRow> rows;
    if (!model_) {
        return rows;
    }
    const QDateTime now = env_.clock->now();
    for (const Employee &found : found_) {
        const Employee employee = model_->employeeById(found.userId).value_or(found);
        if (employee.deactivated && !includeDeactivated_) {
            continue;
        }
        rows.append(employeeRow(employee, now, true));
    }
    return rows;
}

void EmployeesPageController::load() {
    if (!disposed_ && allowed()) {
        runDetached(loadTask());
    }
}

void EmployeesPageController::reloadAfterAdding() {
    if (!disposed_ && allowed()) {
        runDetached(model_->reloadEmployees());
        load();
    }
}

QCoro::Task<void> EmployeesPageController::loadTask() {
    if (disposed_ || !model_) {
        co_return;
    }
    QPointer<EmployeesPageController> self(this);
    debounceTimer_.reset();
    const int request = ++request_;
    const std::shared_ptr<CompanyApi> api = model_->companyApi();
    const bool includeDeactivated = includeDeactivated_;
    const QString query = query_.trimmed();
    loading_ = true;
    emit changed();
    std::optional<QList<Employee>> found;
    std::exception_ptr failure;
    try {
        found = co_await runCompanyCall(api->listEmployees(includeDeactivated, query));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->disposed_ || request != self->request_) {
        co_return;
    }
    if (found) {
        if (model_) {
            model_->mergeEmployees(*found);
        }
        found_ = std::move(*found);
        error_ = nullptr;
    } else {
        error_ = failure;
    }
    loading_ = false;
    emit changed();
}

void EmployeesPageController::open(const QString &userId) {
    if (!disposed_ && env_.go) {
        env_.go(adminEmployeeRoute(userId));
    }
}

void EmployeesPageController::dispose() {
    disposed_ = true;
    debounceTimer_.reset();
}

} // namespace zv
