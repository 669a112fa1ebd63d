#pragma once

#include "company/admin/admin_records.h"
#include "pages/admin/employee_row.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class AdminConsoleModel;
class Clock;

// One holder of a role, with whether the viewer may take the role away.
struct RoleHolderRow {
    Q_GADGET
    QML_VALUE_TYPE(roleHolderRow)
    Q_PROPERTY(zv::EmployeeRow employee MEMBER employee)
    Q_PROPERTY(bool canRemove MEMBER canRemove)

public:
    EmployeeRow employee;
    bool canRemove = false;

    bool operator==(const RoleHolderRow &) const = default;
};

// One role: its label, "N people", what it allows, and who holds it.
struct RoleGroup {
    Q_GADGET
    QML_VALUE_TYPE(roleGroup)
    Q_PROPERTY(QString role MEMBER role)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString countText MEMBER countText)
    Q_PROPERTY(QStringList description MEMBER description)
    Q_PROPERTY(QList<zv::RoleHolderRow> holders MEMBER holders)

public:
    // The wire name: "developer", "case_reporter", "login_approver".
    QString role;
    QString title;
    QString countText;
    QStringList description;
    QList<RoleHolderRow> holders;

    bool operator==(const RoleGroup &) const = default;
};

// The lines of a role's description, one bullet each.
QStringList employeeRoleDescription(EmployeeRole role);

// Whether an employee matches the role picker's query: in the lower-case name or user id,
// or in the phone with dashes left out on both sides. An empty query matches everybody.
bool rolePickerMatches(const Employee &employee, const QString &query);

// The roles page: each role with its holders (deactivated ones left out), the removal of a
// holder and the candidates to add, all through the area's model.
class RolesPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(bool allowed READ allowed NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QList<zv::RoleGroup> groups READ groups NOTIFY changed)

public:
    RolesPageController(AdminConsoleModel *model, std::shared_ptr<Clock> clock,
                        std::function<void(const QString &)> go, QObject *parent = nullptr);
    ~RolesPageController() override;

    bool allowed() const;
    bool loading() const;
    bool hasError() const;
    QList<RoleGroup> groups() const;
    // The employees the viewer may give the role, matching the query.
    Q_INVOKABLE QList<zv::EmployeeRow> candidates(const QString &role, const QString &query) const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void open(const QString &userId);
    Q_INVOKABLE void setHolder(const QString &userId, const QString &role, bool holds);
    QCoro::Task<void> setHolderTask(QString userId, EmployeeRole role, bool holds);
    Q_INVOKABLE void dispose();

signals:
    void changed();
    void errorReported(const QString &text);

private:
    bool mayRemove(const Employee &holder) const;

    QPointer<AdminConsoleModel> model_;
    std::shared_ptr<Clock> clock_;
    std::function<void(const QString &)> go_;
    bool disposed_ = false;
};

} // namespace zv
