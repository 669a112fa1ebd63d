#pragma once

#include "company/admin/admin_records.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace zv {

class Client;
class CompanyApi;

// The devices of one employee, newest seen first.
class EmployeeDevicesView : public QObject {
    Q_OBJECT

public:
    EmployeeDevicesView(std::shared_ptr<CompanyApi> api, QString userId, bool loadingAllowed,
                        QObject *parent = nullptr);
    ~EmployeeDevicesView() override;

    const QList<EmployeeDevice> &devices() const { return devices_; }
    bool loading() const { return loading_; }
    const std::exception_ptr &error() const { return error_; }
    // A list came; before that there is none, not an empty one.
    bool loaded() const { return loaded_; }
    QCoro::Task<void> load();
    // After a sign-out: those devices (none: all of them) leave the list at once.
    void removeDevices(const std::optional<QStringList> &deviceIds);

signals:
    void changed();

private:
    std::shared_ptr<CompanyApi> api_;
    QString userId_;
    bool loadingAllowed_;
    int request_ = 0;
    bool loading_ = false;
    bool loaded_ = false;
    QList<EmployeeDevice> devices_;
    std::exception_ptr error_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// After an administrator signed devices of an employee out (none: all of them): whether this
// client's own session ended with it, which is then cleared.
QCoro::Task<bool> afterEmployeeLogout(Client &client, QString userId,
                                      std::optional<QStringList> deviceIds);

} // namespace zv
