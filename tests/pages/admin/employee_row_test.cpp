// What an employee row of the administration lists shows.

#include "pages/admin/employee_row.h"
#include "services/format_time_ago.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(EmployeeRow, TheInitialIsTheNamesFirstCharacterAsWritten) {
    struct Case {
        const char *name;
        QString displayName;
        QString initial;
    };
    const Case cases[] = {
        {"a Latin name", QStringLiteral("somchai"), QStringLiteral("s")},
        {"a capital", QStringLiteral("Somchai"), QStringLiteral("S")},
        {"a Thai name", QStringLiteral("สมชาย"), QStringLiteral("ส")},
        {"a Thai vowel above its consonant", QStringLiteral("นิด"), QStringLiteral("นิ")},
        {"a letter with a combining accent", QStringLiteral("e\u0301mile"),
         QStringLiteral("e\u0301")},
        {"an emoji family", QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 home"),
         QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")},
        {"no name", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameInitial(c.displayName), c.initial);
    }
}

TEST(EmployeeRow, ChipsNameTheOwnerOrAdminThenTheRolesAndTheLastLineTheStateOrLastSeen) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    const QDateTime seen = now.addSecs(-2 * 3600);
    const QString owner = qtTrId("adminOwner");
    const QString admin = qtTrId("adminAdmin");
    const QString developer = qtTrId("adminRoleDeveloper");
    const QString reporter = qtTrId("adminRoleCaseReporter");
    const QString approver = qtTrId("adminRoleLoginApprover");
    const QString lastSeen = qtTrId("adminLastSeen").arg(formatTimeAgo(seen, now));
    struct Case {
        const char *name;
        bool owner;
        bool admin;
        QSet<EmployeeRole> roles;
        bool deactivated;
        std::optional<QDateTime> lastSeen;
        bool showChips;
        QStringList chips;
        QString lastLine;
    };
    const Case cases[] = {
        {"no flag and no role", false, false, {}, false, seen, true, {}, lastSeen},
        {"owner and admin", true, true, {}, false, seen, true, {owner}, lastSeen},
        {"an admin with every role",
         false,
         true,
         {EmployeeRole::loginApprover, EmployeeRole::caseReporter, EmployeeRole::developer},
         false,
         std::nullopt,
         true,
         {admin, developer, reporter, approver},
         QString()},
        {"chips not asked for",
         true,
         false,
         {EmployeeRole::developer},
         false,
         seen,
         false,
         {},
         lastSeen},
        {"deactivated, once seen",
         false,
         false,
         {},
         true,
         seen,
         true,
         {},
         qtTrId("adminDeactivated")},
        {"never seen",
         false,
         false,
         {EmployeeRole::caseReporter},
         false,
         std::nullopt,
         true,
         {reporter},
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Employee employee;
        employee.userId = QStringLiteral("@bob:localhost");
        employee.displayName = QStringLiteral("Bob");
        employee.loginId = QStringLiteral("bob");
        employee.owner = c.owner;
        employee.admin = c.admin;
        employee.roles = c.roles;
        employee.deactivated = c.deactivated;
        employee.lastSeen = c.lastSeen;
        const EmployeeRow row = employeeRow(employee, now, c.showChips);
        EXPECT_EQ(row.chips, c.chips);
        EXPECT_EQ(row.lastLine, c.lastLine);
        EXPECT_EQ(row.deactivated, c.deactivated);
        EXPECT_EQ(row.initial, QStringLiteral("B"));
    }
}

} // namespace
} // namespace zv
