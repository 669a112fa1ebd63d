#include "pages/admin/employee_page_controller.h"

#include "api/async.h"
#include "company/admin/admin_api_error_text.h"
#include "company/api/company_api.h"
#include "pages/admin/admin_console_model.h"
#include "pages/admin/issued_code_view.h"
#include "services/format_time_ago.h"

#include <QCoreApplication>

namespace zv {

namespace {

// Awaits a call and keeps its answer where its caller, who awaits this, can read it.
template <typename T>
QCoro::Task<void> keepAnswer(QCoro::Task<T> call, std::optional<T> &answer) {
    answer = co_await std::move(call);
}

} // namespace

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

bool EmployeePageController::noDevices() const {
    return canManage() && devices_ && devices_->loaded() && !devices_->loading() &&
           !devices_->error() && devices_->devices().isEmpty();
}

void EmployeePageController::makeDevicesView() {
    if (!devices_ && model_) {
        devices_ =
            std::make_unique<EmployeeDevicesView>(model_->companyApi(), userId_, canManage());
        connect(devices_.get(), &EmployeeDevicesView::changed, this,
                &EmployeePageController::changed);
    }
}

void EmployeePageController::reloadEmployees() {
    if (!disposed_ && model_ && allowed()) {
        runDetached(model_->reloadEmployees());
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
    } else {
        if (devices_) {
            devices_->removeDevices(deviceIds);
        }
    }
    if (!failure && env_.afterLogout) {
        const std::function<QCoro::Task<bool>(QString, std::optional<QStringList>)> after =
            env_.afterLogout;
        const bool sessionEnded = co_await after(userId, deviceIds);
        if (!self || self->disposed_) {
            co_return;
        }
        // This client signed itself out: nothing here is reachable any more.
        if (sessionEnded) {
            busy_ = false;
            emit changed();
            if (env_.go) {
                env_.go(QStringLiteral("/"));
            }
            co_return;
        }
        co_await loadDevicesTask();
        if (!self || self->disposed_) {
            co_return;
        }
        // The employee's device count changed with it.
        const QPointer<AdminConsoleModel> model = model_;
        if (model) {
            co_await model->reloadEmployees();
            if (!self || self->disposed_) {
                co_return;
            }
        }
    }
    busy_ = false;
    emit changed();
}

bool EmployeePageController::busy() const {
    return busy_ || (model_ && model_->pendingChangeUserIds().contains(userId_));
}

QString EmployeePageController::deviceCountText() const {
    const std::optional<Employee> shown = employee();
    return shown ? qtTrId("adminDeviceCount").arg(shown->devices) : QString();
}

QString EmployeePageController::statusChip() const {
    const std::optional<Employee> shown = employee();
    if (!shown) {
        return {};
    }
    return shown->owner ? qtTrId("adminOwner") : (shown->admin ? qtTrId("adminAdmin") : QString());
}

bool EmployeePageController::isOwner() const {
    const std::optional<Employee> shown = employee();
    return shown && shown->owner;
}

bool EmployeePageController::isAdmin() const {
    const std::optional<Employee> shown = employee();
    return shown && shown->admin;
}

bool EmployeePageController::viewerIsOwner() const {
    return model_ && model_->isOwner();
}

int EmployeePageController::team() const {
    const std::optional<Employee> shown = employee();
    return static_cast<int>(employeeTeamOf(shown ? shown->roles : QSet<EmployeeRole>()));
}

bool EmployeePageController::loginApprover() const {
    const std::optional<Employee> shown = employee();
    return shown && shown->roles.contains(EmployeeRole::loginApprover);
}

bool EmployeePageController::oneTimeCodeEnabled() const {
    const std::optional<Employee> shown = employee();
    return shown && shown->phone && !shown->phone->isEmpty();
}

bool EmployeePageController::showDeactivate() const {
    const std::optional<Employee> shown = employee();
    if (!canManage()) {
        return false;
    }
    const QSet<QString> protectedIds = env_.protectedIds ? env_.protectedIds() : QSet<QString>();
    return canDeactivateEmployee(*shown, model_->whoami()->userId, protectedIds, model_->isOwner());
}

bool EmployeePageController::beginAction() {
    if (disposed_ || busy_ || !model_) {
        return false;
    }
    busy_ = true;
    emit changed();
    return true;
}

void EmployeePageController::endAction(const std::exception_ptr &failure) {
    if (disposed_) {
        return;
    }
    busy_ = false;
    emit changed();
    if (failure) {
        emit errorReported(adminApiErrorText(failure));
    }
}

void EmployeePageController::reportFailure(const std::exception_ptr &failure) {
    if (!disposed_ && failure) {
        emit errorReported(adminApiErrorText(failure));
    }
}

QCoro::Task<bool>
EmployeePageController::actOnEmployee(std::function<QCoro::Task<void>(CompanyApi &, QString)> call,
                                      std::function<void()> succeeded) {
    if (!beginAction()) {
        co_return false;
    }
    QPointer<EmployeePageController> self(this);
    const QPointer<AdminConsoleModel> model = model_;
    const std::shared_ptr<CompanyApi> api = model_->companyApi();
    std::exception_ptr failure;
    try {
        co_await runCompanyCall(call(*api, userId_));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return false;
    }
    if (!failure) {
        if (succeeded && !disposed_) {
            succeeded();
        }
        if (model) {
            co_await model->reloadEmployees();
            if (!self) {
                co_return false;
            }
        }
    }
    endAction(failure);
    co_return !failure && !disposed_;
}

QCoro::Task<void> EmployeePageController::changeThroughModel(
    std::function<QCoro::Task<void>(AdminConsoleModel &, QString)> change) {
    QPointer<EmployeePageController> self(this);
    const QPointer<AdminConsoleModel> model = model_;
    const QString userId = userId_;
    std::exception_ptr failure;
    try {
        co_await change(*model, userId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->reportFailure(failure);
    }
}

void EmployeePageController::changeAdmin(bool admin) {
    runDetached(changeAdminTask(admin));
}

QCoro::Task<void> EmployeePageController::changeAdminTask(bool admin) {
    if (disposed_ || !showAdminSwitch() || busy()) {
        co_return;
    }
    std::function<QCoro::Task<void>(AdminConsoleModel &, QString)> change =
        [admin](AdminConsoleModel &model, QString userId) {
            return model.setAdmin(std::move(userId), admin);
        };
    co_await changeThroughModel(std::move(change));
}

void EmployeePageController::changeTeam(int team) {
    runDetached(changeTeamTask(team));
}

QCoro::Task<void> EmployeePageController::changeTeamTask(int team) {
    if (disposed_ || !canManage() || busy() || team == this->team() || team < 0 ||
        team > static_cast<int>(EmployeeTeam::developer)) {
        co_return;
    }
    std::function<QCoro::Task<void>(AdminConsoleModel &, QString)> change =
        [chosen = static_cast<EmployeeTeam>(team)](AdminConsoleModel &model, QString userId) {
            return model.changeEmployeeTeam(std::move(userId), chosen);
        };
    co_await changeThroughModel(std::move(change));
}

void EmployeePageController::changeLoginApprover(bool enabled) {
    runDetached(changeLoginApproverTask(enabled));
}

QCoro::Task<void> EmployeePageController::changeLoginApproverTask(bool enabled) {
    if (disposed_ || !canManage() || busy()) {
        co_return;
    }
    std::function<QCoro::Task<void>(AdminConsoleModel &, QString)> change =
        [enabled](AdminConsoleModel &model, QString userId) {
            return model.toggleRole(std::move(userId), EmployeeRole::loginApprover, enabled);
        };
    co_await changeThroughModel(std::move(change));
}

void EmployeePageController::resetCode() {
    runDetached(resetCodeTask());
}

QCoro::Task<void> EmployeePageController::resetCodeTask() {
    if (!showNewCode()) {
        co_return;
    }
    std::optional<IssuedLoginCode> issued;
    const std::function<QCoro::Task<void>(CompanyApi &, QString)> call = [&issued](CompanyApi &api,
                                                                                   QString userId) {
        return keepAnswer(api.resetLoginCode(std::move(userId)), issued);
    };
    co_await actOnEmployee(call, [this, &issued] {
        // A code of an account that stays: shown without "Delete this account".
        if (issuedCode_) {
            issuedCode_->deleteLater();
        }
        issuedCode_ = new IssuedCodeView(*issued, nullptr, this);
        issuedCode_->clipboard = env_.clipboard;
        emit changed();
        emit codeIssued();
    });
}

void EmployeePageController::createOneTimeCode() {
    runDetached(createOneTimeCodeTask());
}

QCoro::Task<void> EmployeePageController::createOneTimeCodeTask() {
    if (!canManage() || !oneTimeCodeEnabled() || !beginAction()) {
        co_return;
    }
    QPointer<EmployeePageController> self(this);
    const std::shared_ptr<CompanyApi> api = model_->companyApi();
    const QString userId = userId_;
    const QString name = row().displayName;
    std::exception_ptr failure;
    std::optional<QString> code;
    try {
        code = co_await runCompanyCall(api->issueLoginCode(userId));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    endAction(failure);
    if (code && !disposed_) {
        emit oneTimeCodeIssued(*code, qtTrId("adminOneTimeCodeFor").arg(name, *code));
    }
}

void EmployeePageController::copyCode(const QString &code) const {
    if (env_.clipboard) {
        env_.clipboard(code);
    }
}

void EmployeePageController::deactivate() {
    runDetached(deactivateTask());
}

QCoro::Task<void> EmployeePageController::deactivateTask() {
    if (!showDeactivate()) {
        co_return;
    }
    const std::function<QCoro::Task<void>(CompanyApi &, QString)> call =
        [](CompanyApi &api, QString userId) { return api.deactivateEmployee(std::move(userId)); };
    if (co_await actOnEmployee(call)) {
        emit messageReported(qtTrId("adminAccountDeactivated"));
        if (env_.go) {
            env_.go(QStringLiteral("/rooms/settings/admin/employees"));
        }
    }
}

void EmployeePageController::dispose() {
    disposed_ = true;
}

} // namespace zv
