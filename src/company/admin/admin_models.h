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

// The employees the administration pages list, with optimistic role and administrator
// changes: a change shows at once, takes the server's answer, and is undone on failure.
// One change per employee at a time.
class EmployeesModel : public QObject {
    Q_OBJECT

public:
    explicit EmployeesModel(std::shared_ptr<CompanyApi> api, QObject *parent = nullptr);

    const QList<Employee> &employees() const { return employees_; }
    void setEmployees(QList<Employee> employees);
    std::optional<Employee> employeeById(const QString &userId) const;
    bool isBusy(const QString &userId) const { return busy_.contains(userId); }

    // Both pass the server's failure on after undoing the change.
    QCoro::Task<void> toggleRole(QString userId, EmployeeRole role, bool enabled);
    QCoro::Task<void> setAdmin(QString userId, bool admin);

signals:
    void changed();

private:
    void replace(const Employee &employee);

    std::shared_ptr<CompanyApi> api_;
    QList<Employee> employees_;
    QHash<QString, qsizetype> indexById_;
    QSet<QString> busy_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The employees page's search: each run loads with the trimmed text and the switch; only the
// newest run's answer or failure is shown.
class EmployeeSearch : public QObject {
    Q_OBJECT

public:
    EmployeeSearch(std::shared_ptr<CompanyApi> api, EmployeesModel &model,
                   QObject *parent = nullptr);

    bool loading() const { return loading_; }
    const std::exception_ptr &error() const { return error_; }
    QCoro::Task<void> run(QString text, bool includeDeactivated);

signals:
    void changed();

private:
    std::shared_ptr<CompanyApi> api_;
    EmployeesModel &model_;
    int request_ = 0;
    bool loading_ = false;
    std::exception_ptr error_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The devices of one employee, newest seen first.
class EmployeeDevicesView : public QObject {
    Q_OBJECT

public:
    EmployeeDevicesView(std::shared_ptr<CompanyApi> api, QString userId, bool loadingAllowed,
                        QObject *parent = nullptr);

    const QList<EmployeeDevice> &devices() const { return devices_; }
    bool loading() const { return loading_; }
    const std::exception_ptr &error() const { return error_; }
    QCoro::Task<void> load();

signals:
    void changed();

private:
    std::shared_ptr<CompanyApi> api_;
    QString userId_;
    bool loadingAllowed_;
    int request_ = 0;
    bool loading_ = false;
    QList<EmployeeDevice> devices_;
    std::exception_ptr error_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The reported messages still to handle; handled ones stay hidden for the model's life.
class ReportsModel : public QObject {
    Q_OBJECT

public:
    explicit ReportsModel(std::shared_ptr<CompanyApi> api, QObject *parent = nullptr);

    const QList<CaseReportItem> &reports() const { return reports_; }
    bool loading() const { return loading_; }
    bool loaded() const { return loaded_; }
    const std::exception_ptr &error() const { return error_; }
    bool inProgress(qint64 reportId) const { return inProgress_.contains(reportId); }

    QCoro::Task<void> reload();
    // A report the server no longer knows counts as handled and the list reloads; other
    // failures pass on.
    QCoro::Task<void> handle(qint64 reportId);

signals:
    void changed();

private:
    std::shared_ptr<CompanyApi> api_;
    QList<CaseReportItem> reports_;
    QSet<qint64> handled_;
    QSet<qint64> inProgress_;
    int request_ = 0;
    bool loading_ = false;
    bool loaded_ = false;
    std::exception_ptr error_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// After an administrator signed devices of an employee out (none: all of them): whether this
// client's own session ended with it, which is then cleared.
QCoro::Task<bool> afterEmployeeLogout(Client &client, QString userId,
                                      std::optional<QStringList> deviceIds);

} // namespace zv
