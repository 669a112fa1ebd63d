#pragma once

#include "api/clock.h"
#include "company/admin/admin_models.h"
#include "pages/admin/employee_row.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class AdminConsoleModel;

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
    // own session when it was one of them.
    std::function<QCoro::Task<void>(QString userId, std::optional<QStringList> deviceIds)>
        afterLogout;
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

    Q_INVOKABLE void loadDevices();
    QCoro::Task<void> loadDevicesTask();
    // After the user confirmed; an empty id signs every device out.
    Q_INVOKABLE void logout(const QString &deviceId);
    QCoro::Task<void> logoutTask(std::optional<QString> deviceId);
    Q_INVOKABLE void dispose();

signals:
    void changed();
    void errorReported(const QString &text);

private:
    std::optional<Employee> employee() const;
    void makeDevicesView();

    QPointer<AdminConsoleModel> model_;
    QString userId_;
    EmployeePageEnvironment env_;
    std::unique_ptr<EmployeeDevicesView> devices_;
    bool busy_ = false;
    bool disposed_ = false;
};

} // namespace zv
