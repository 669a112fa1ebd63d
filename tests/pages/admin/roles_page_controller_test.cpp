#include "pages/admin/admin_console_model.h"
#include "pages/admin/roles_page_controller.h"
#include "support/admin_company_fixture.h"
#include "support/coro.h"
#include "support/language_scope.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

Employee person(const QString &userId, QSet<EmployeeRole> roles, bool admin = false,
                bool owner = false, bool deactivated = false) {
    Employee employee;
    employee.userId = userId;
    employee.displayName = userId.mid(1).section(QLatin1Char(':'), 0, 0);
    employee.loginId = employee.displayName;
    employee.roles = std::move(roles);
    employee.admin = admin;
    employee.owner = owner;
    employee.deactivated = deactivated;
    return employee;
}

const QString owner = QStringLiteral("@owner:localhost");
const QString viewerId = QStringLiteral("@viewer:localhost");
const QString otherAdmin = QStringLiteral("@other:localhost");
const QString plain = QStringLiteral("@plain:localhost");
const QString gone = QStringLiteral("@gone:localhost");

class RolesPageControllerTest : public testing::AdminCompanyFixture {
protected:
    void SetUp() override {
        AdminCompanyFixture::SetUp();
        model = std::make_unique<AdminConsoleModel>(api);
        CompanyWhoami whoami;
        whoami.userId = viewerId;
        whoami.isAdmin = true;
        model->setWhoami(whoami);
        const QSet<EmployeeRole> developer{EmployeeRole::developer};
        model->mergeEmployees({person(owner, developer, true, true),
                               person(viewerId, developer, true),
                               person(otherAdmin, developer, true), person(plain, {}),
                               person(gone, developer, false, false, true)});
        page = std::make_unique<RolesPageController>(
            model.get(), clock, [this](const QString &location) { visited.append(location); });
    }

    QStringList idsOf(const QList<EmployeeRow> &rows) const {
        QStringList ids;
        for (const EmployeeRow &row : rows) {
            ids.append(row.userId);
        }
        return ids;
    }

    std::unique_ptr<AdminConsoleModel> model;
    std::unique_ptr<RolesPageController> page;
    QStringList visited;
};

TEST_F(RolesPageControllerTest, DeactivatedHoldersAreNeitherCountedNorOfferedAndAdminsAreKept) {
    const testing::LanguageScope english(Language::english);
    const QList<RoleGroup> groups = page->groups();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].title, "Developer");
    EXPECT_EQ(groups[0].countText, "3 people");
    EXPECT_EQ(groups[2].description.size(), 3);
    QStringList holders;
    QList<bool> removable;
    for (const RoleHolderRow &holder : groups[0].holders) {
        holders.append(holder.employee.userId);
        removable.append(holder.canRemove);
    }
    EXPECT_EQ(holders, (QStringList{owner, viewerId, otherAdmin}));
    // A non-owner admin may take a role from himself only among the admins.
    EXPECT_EQ(removable, (QList<bool>{false, true, false}));

    // Candidates: the viewer himself and plain employees, never the owner, other admins or
    // deactivated accounts.
    EXPECT_EQ(idsOf(page->candidates(QStringLiteral("case_reporter"), QString())),
              (QStringList{viewerId, plain}));
    EXPECT_EQ(idsOf(page->candidates(QStringLiteral("developer"), QString())), QStringList{plain});
}

TEST_F(RolesPageControllerTest, ThePickerFindsPhonesWithOrWithoutDashes) {
    Employee withPhone = person(QStringLiteral("@somchai:localhost"), {});
    withPhone.displayName = QStringLiteral("Somchai");
    withPhone.phone = QStringLiteral("0812345678");
    Employee dashed = person(QStringLiteral("@malee:localhost"), {});
    dashed.phone = QStringLiteral("086-123-4567");
    for (const char *query : {"081-234", "0812345678", "SOMCH"}) {
        SCOPED_TRACE(query);
        EXPECT_TRUE(rolePickerMatches(withPhone, QString::fromUtf8(query)));
    }
    EXPECT_TRUE(rolePickerMatches(dashed, QStringLiteral("0861234")));
    EXPECT_FALSE(rolePickerMatches(dashed, QStringLiteral("0812")));
    EXPECT_TRUE(rolePickerMatches(dashed, QString()));
}

TEST_F(RolesPageControllerTest, RemovingAHolderGoesThroughTheModel) {
    company.addAdminEmployee(testing::adminEmployeeJson(viewerId, "viewer"));
    testing::await(page->setHolderTask(viewerId, EmployeeRole::developer, false));
    const QJsonObject body = company.lastRequest(QStringLiteral("admin/roles/set")).json();
    EXPECT_EQ(body.value("user_id").toString(), viewerId);
    EXPECT_EQ(body.value("role").toString(), "developer");
    EXPECT_FALSE(body.value("enabled").toBool());
    page->open(plain);
    EXPECT_EQ(visited,
              QStringList{QStringLiteral("/rooms/settings/admin/employees/%40plain%3Alocalhost")});
}

} // namespace
} // namespace zv
