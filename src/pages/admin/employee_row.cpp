#include "pages/admin/employee_row.h"

#include "services/format_time_ago.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

namespace zv {

QString nameInitial(const QString &name) {
    if (name.isEmpty()) {
        return {};
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1);
}

QString employeeRoleLabel(EmployeeRole role) {
    switch (role) {
    case EmployeeRole::developer:
        return qtTrId("adminRoleDeveloper");
    case EmployeeRole::caseReporter:
        return qtTrId("adminRoleCaseReporter");
    case EmployeeRole::loginApprover:
        break;
    }
    return qtTrId("adminRoleLoginApprover");
}

EmployeeRow employeeRow(const Employee &employee, const QDateTime &now, bool showChips) {
    EmployeeRow row;
    row.userId = employee.userId;
    row.displayName = employee.displayName;
    row.initial = nameInitial(employee.displayName);
    row.loginId = employee.loginId;
    row.phone = employee.phone.value_or(QString());
    row.deactivated = employee.deactivated;
    if (showChips) {
        if (employee.owner) {
            row.chips.append(qtTrId("adminOwner"));
        } else if (employee.admin) {
            row.chips.append(qtTrId("adminAdmin"));
        }
        for (const EmployeeRole role :
             {EmployeeRole::developer, EmployeeRole::caseReporter, EmployeeRole::loginApprover}) {
            if (employee.roles.contains(role)) {
                row.chips.append(employeeRoleLabel(role));
            }
        }
    }
    if (employee.deactivated) {
        row.lastLine = qtTrId("adminDeactivated");
    } else if (employee.lastSeen) {
        row.lastLine = qtTrId("adminLastSeen").arg(formatTimeAgo(*employee.lastSeen, now));
    }
    return row;
}

} // namespace zv
