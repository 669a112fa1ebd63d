#pragma once

#include "company/admin/admin_records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zv {

// The first character (grapheme cluster) of a name, for its round avatar; empty for none.
QString nameInitial(const QString &name);

// The label of a role: "Developer", "Case reporter", "Sign-in approver".
QString employeeRoleLabel(EmployeeRole role);

// One employee as the administration lists show it.
struct EmployeeRow {
    Q_GADGET
    QML_VALUE_TYPE(employeeRow)
    Q_PROPERTY(QString userId MEMBER userId)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString initial MEMBER initial)
    Q_PROPERTY(QString loginId MEMBER loginId)
    Q_PROPERTY(QString phone MEMBER phone)
    // "Owner" or "Admin", then the roles held in their order; empty without chips.
    Q_PROPERTY(QStringList chips MEMBER chips)
    // "Deactivated", or "Last seen " and how long ago; empty when unknown.
    Q_PROPERTY(QString lastLine MEMBER lastLine)
    Q_PROPERTY(bool deactivated MEMBER deactivated)

public:
    QString userId;
    QString displayName;
    QString initial;
    QString loginId;
    QString phone;
    QStringList chips;
    QString lastLine;
    bool deactivated = false;

    bool operator==(const EmployeeRow &) const = default;
};

EmployeeRow employeeRow(const Employee &employee, const QDateTime &now, bool showChips);

} // namespace zv
