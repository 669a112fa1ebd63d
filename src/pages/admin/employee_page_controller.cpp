#include "pages/admin/employee_page_controller.h"

#include "api/async.h"
#include "company/admin/admin_api_error_text.h"
#include "company/api/company_api.h"
#include "pages/admin/admin_console_model.h"
#include "services/format_time_ago.h"

#include <QCoreApplication>

namespace zv {

EmployeePageController::EmployeePageController(AdminConsoleModel *model, QString userId,
                                               EmployeePageEnvironment environment, QObject *parent)
    : QObject(parent)
    , model_(model)
    , userId_(std::move(userId))
    , env_(std::move(environment)) {
    if (model_) {
        connect(model_, &AdminConsoleModel::changed, this, &EmployeePageController::changed);
    }
}

EmployeePageController::~EmployeePageController() {
    dispose();
}

std::optional<Employee> EmployeePageController::employee() const {
    return model_ ? model_->employeeById(userId_) : std::nullopt;
}

bool EmployeePageController::allowed() const {
    return model_ && model_->isAdmin();
}

bool EmployeePageController::found() const {
    return employee().has_value();
}

EmployeeRow EmployeePageController::row() const {
    const std::optional<Employee> shown = employee();
    return shown ? employeeRow(*shown, env_.clock->now(), true) : EmployeeRow();
}

bool EmployeePageController::canManage() const {
    const std::optional<Employee> shown = employee();
    return allowed() && shown && canManageEmployee(model_->whoami(), *shown);
}

bool EmployeePageController::showAdminSwitch() const {
    const std::optional<Employee> shown = employee();
    return allowed() && model_->isOwner() && shown && !shown->owner;
}

bool EmployeePageController::showNewCode() const {
    const std::optional<Employee> shown = employee();
    return canManage() && !shown->deactivated &&
           (model_->isOwner() || (!shown->owner && !shown->admin));
}

bool EmployeePageController::showDevices() const {
    const std::optional<Employee> shown = employee();
    return allowed() && shown && !shown->deactivated;
}

QString EmployeePageController::devicesErrorText() const {
    if (!devices_ || !devices_->error()) {
        return {};
    }
    return isCompanyRateLimit(devices_->error()) ? adminApiErrorText(devices_->error())
                                                 : qtTrId("adminCouldNotLoadDevices");
}

QList<EmployeeDeviceRow> EmployeePageController::devices() const {
    QList<EmployeeDeviceRow> rows;
    if (!devices_) {
        return rows;
    }
    const QDateTime now = env_.clock->now();
    for (const EmployeeDevice &device : devices_->devices()) {
        EmployeeDeviceRow row;
        row.deviceId = device.deviceId;
        row.name = device.shownName();
        if (device.lastSeen) {
            row.lastSeen = qtTrId("adminLastSeen").arg(formatTimeAgo(*device.lastSeen, now));
        }
        row.ip = device.lastSeenIp.value_or(QString());
        rows.append(row);
    }
    return rows;
}

void EmployeePageController::makeDevicesView() {
    if (!devices_ && model_) {
        devices_ =
            std::make_unique<EmployeeDevicesView>(model_->companyApi(), userId_, canManage());
        connect(devices_.get(), &EmployeeDevicesView::changed, this,
                &EmployeePageController::changed);
    }
}

void EmployeePageController::loadDevices() {
    if (!disposed_) {
        runDetached(loadDevicesTask());
    }
}

QCoro::Task<void> EmployeePageController::loadDevicesTask() {
    if (disposed_ || !canManage()) {
        co_return;
    }
    makeDevicesView();
    co_await devices_->load();
}

void EmployeePageController::logout(const QString &deviceId) {
    if (!disposed_) {
        runDetached(logoutTask(deviceId.isEmpty() ? std::nullopt : std::optional(deviceId)));
    }
}

QCoro::Task<void> EmployeePageController::logoutTask(std::optional<QString> deviceId) {
    if (disposed_ || busy_ || !canManage()) {
        co_return;
    }
    QPointer<EmployeePageController> self(this);
    const std::shared_ptr<CompanyApi> api = model_->companyApi();
    const QString userId = userId_;
    const std::optional<QStringList> deviceIds =
        deviceId ? std::optional(QStringList{*deviceId}) : std::nullopt;
    busy_ = true;
    emit changed();
    std::exception_ptr failure;
    try {
        co_await runCompanyCall(api->logoutEmployee(userId, deviceIds));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->disposed_) {
        co_return;
    }
    if (failure) {
        CompanyApiError held = CompanyApiError::unavailable();
        try {
            std::rethrow_exception(failure);
        } catch (const CompanyApiError &error) {
            held = error;
        } catch (...) {
        }
        const bool explained = held.status() == 429 || held.status() == 403;
        emit errorReported(explained ? adminApiErrorText(failure) : qtTrId("adminCouldNotSignOut"));
    } else if (env_.afterLogout) {
        const std::function<QCoro::Task<void>(QString, std::optional<QStringList>)> after =
            env_.afterLogout;
        co_await after(userId, deviceIds);
        if (!self || self->disposed_) {
            co_return;
        }
        co_await loadDevicesTask();
        if (!self || self->disposed_) {
            co_return;
        }
    }
    busy_ = false;
    emit changed();
}

void EmployeePageController::dispose() {
    disposed_ = true;
}

} // namespace zv
