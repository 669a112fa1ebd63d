#pragma once

#include "api/clock.h"
#include "company/admin/admin_models.h"
#include "pages/admin/employee_row.h"
#include "pages/admin/issued_code_view.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class AdminConsoleModel;
class CompanyApi;

// One device of the employee as its row shows it.
struct EmployeeDeviceRow {
    Q_GADGET
    QML_VALUE_TYPE(employeeDeviceRow)
    Q_PROPERTY(QString deviceId MEMBER deviceId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString lastSeen MEMBER lastSeen)
    Q_PROPERTY(QString ip MEMBER ip)

public:
    QString deviceId;
    QString name;
    QString lastSeen;
    QString ip;

    bool operator==(const EmployeeDeviceRow &) const = default;
};

struct EmployeePageEnvironment {
    std::function<void(const QString &)> go;
    // After devices of the employee were signed out (none: all of them); ends this client's
    // own session when it was one of them, and answers whether it did.
    std::function<QCoro::Task<bool>(QString userId, std::optional<QStringList> deviceIds)>
        afterLogout;
    // The accounts that hold the company's rooms together; never deactivated.
    std::function<QSet<QString>()> protectedIds;
    // Where "Copy" puts a code.
    std::function<void(const QString &)> clipboard;
    std::shared_ptr<Clock> clock = Clock::system();
};

// One employee's page: what the viewer may change (the admin flag only for the owner, the
// roles and codes only where `canManageEmployee` holds) and the employee's devices.
class EmployeePageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(zv::EmployeeRow row READ row NOTIFY changed)
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool showAdminSwitch READ showAdminSwitch NOTIFY changed)
    Q_PROPERTY(bool showNewCode READ showNewCode NOTIFY changed)
    Q_PROPERTY(bool showDevices READ showDevices NOTIFY changed)
    Q_PROPERTY(bool devicesLoading READ devicesLoading NOTIFY changed)
    Q_PROPERTY(QString devicesErrorText READ devicesErrorText NOTIFY changed)
    Q_PROPERTY(QList<zv::EmployeeDeviceRow> devices READ devices NOTIFY changed)
    // "No devices found": the list came and is empty.
    Q_PROPERTY(bool noDevices READ noDevices NOTIFY changed)
    // An action of the page runs, or a role change of the employee.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The header's "<n> devices" and its "Owner" or "Admin" chip ("" for neither).
    Q_PROPERTY(QString deviceCountText READ deviceCountText NOTIFY changed)
    Q_PROPERTY(QString statusChip READ statusChip NOTIFY changed)
    Q_PROPERTY(bool isOwner READ isOwner NOTIFY changed)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY changed)
    // The viewer is the owner (who sees the admin row and the footer).
    Q_PROPERTY(bool viewerIsOwner READ viewerIsOwner NOTIFY changed)
    // 0 general, 1 case reporter, 2 developer.
    Q_PROPERTY(int team READ team NOTIFY changed)
    Q_PROPERTY(bool loginApprover READ loginApprover NOTIFY changed)
    Q_PROPERTY(bool oneTimeCodeEnabled READ oneTimeCodeEnabled NOTIFY changed)
    Q_PROPERTY(bool showDeactivate READ showDeactivate NOTIFY changed)
    // The ID and code "New code" issued, shown once; none before.
    Q_PROPERTY(zv::IssuedCodeView *issuedCode READ issuedCode NOTIFY changed)

public:
    EmployeePageController(AdminConsoleModel *model, QString userId,
                           EmployeePageEnvironment environment, QObject *parent = nullptr);
    ~EmployeePageController() override;

    bool allowed() const;
    bool found() const;
    EmployeeRow row() const;
    bool canManage() const;
    bool showAdminSwitch() const;
    bool showNewCode() const;
    bool showDevices() const;
    bool devicesLoading() const { return devices_ && devices_->loading(); }
    // The rate-limit text for a 429, else "Could not load devices"; "" without a failure.
    QString devicesErrorText() const;
    QList<EmployeeDeviceRow> devices() const;
    bool noDevices() const;
    bool busy() const;
    QString deviceCountText() const;
    QString statusChip() const;
    bool isOwner() const;
    bool isAdmin() const;
    bool viewerIsOwner() const;
    int team() const;
    bool loginApprover() const;
    // Only for an employee with a phone number.
    bool oneTimeCodeEnabled() const;
    bool showDeactivate() const;
    IssuedCodeView *issuedCode() const { return issuedCode_; }

    // The role controls; a refusal puts the old roles back and is reported.
    Q_INVOKABLE void changeAdmin(bool admin);
    QCoro::Task<void> changeAdminTask(bool admin);
    Q_INVOKABLE void changeTeam(int team);
    QCoro::Task<void> changeTeamTask(int team);
    Q_INVOKABLE void changeLoginApprover(bool enabled);
    QCoro::Task<void> changeLoginApproverTask(bool enabled);
    // After the user confirmed: a new sign-in code; the old one stops working. The ID and
    // code come in issuedCode and codeIssued.
    Q_INVOKABLE void resetCode();
    QCoro::Task<void> resetCodeTask();
    // A code the employee signs in with once, for 24 hours (codeForOneTime).
    Q_INVOKABLE void createOneTimeCode();
    QCoro::Task<void> createOneTimeCodeTask();
    Q_INVOKABLE void copyCode(const QString &code) const;
    // After the user confirmed: the account is closed, the list reloads and the page goes
    // back to the employees.
    Q_INVOKABLE void deactivate();
    QCoro::Task<void> deactivateTask();

    // The retry when the employee is not in the list.
    Q_INVOKABLE void reloadEmployees();
    Q_INVOKABLE void loadDevices();
    QCoro::Task<void> loadDevicesTask();
    // After the user confirmed; an empty id signs every device out.
    Q_INVOKABLE void logout(const QString &deviceId);
    QCoro::Task<void> logoutTask(std::optional<QString> deviceId);
    Q_INVOKABLE void dispose();

signals:
    void changed();
    void errorReported(const QString &text);
    void messageReported(const QString &text);
    void codeIssued();
    // The one-time code and its line "Code for <name>: <code> · Valid for 24 hours".
    void oneTimeCodeIssued(const QString &code, const QString &text);

private:
    std::optional<Employee> employee() const;
    void makeDevicesView();
    // One action of the page at a time: busy meanwhile, a failure reported by its
    // administration text.
    bool beginAction();
    void endAction(const std::exception_ptr &failure);
    void reportFailure(const std::exception_ptr &failure);
    // One company call about this employee as the page's action: after a success `succeeded`
    // runs and the employee list is reloaded before the page is usable again; a failure is
    // reported. True when the call succeeded and the page is still shown.
    QCoro::Task<bool>
    actOnEmployee(std::function<QCoro::Task<void>(CompanyApi &, QString userId)> call,
                  std::function<void()> succeeded = {});
    // Runs one change of the employee's record through the model, which shows it at once and
    // puts the old record back when the server refuses; the refusal is told.
    QCoro::Task<void> changeThroughModel(
        std::function<QCoro::Task<void>(AdminConsoleModel &, QString userId)> change);

    QPointer<AdminConsoleModel> model_;
    QString userId_;
    EmployeePageEnvironment env_;
    std::unique_ptr<EmployeeDevicesView> devices_;
    IssuedCodeView *issuedCode_ = nullptr;
    bool busy_ = false;
    bool disposed_ = false;
};

} // namespace zv
