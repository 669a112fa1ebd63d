#include "pages/admin/new_employee_form.h"
#include "support/admin_company_fixture.h"
#include "support/coro.h"
#include "support/language_scope.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

class NewEmployeeFormTest : public testing::AdminCompanyFixture {
protected:
    std::unique_ptr<NewEmployeeForm> form(NewEmployeeForm::Kind kind, bool owner = false) {
        return std::make_unique<NewEmployeeForm>(kind, api, owner);
    }

    int sent(const char *endpoint) const {
        return company.requestCount(QString::fromLatin1(endpoint));
    }

    const testing::LanguageScope english{Language::english};
};

TEST_F(NewEmployeeFormTest, PhoneNumbersAreSentAsTenDigitsAndAFixedLineIsRefused) {
    const struct {
        const char *typed;
        bool sent;
    } cases[] = {{"+66 81-234-5678", true},
                 {"66812345678", true},
                 {"812345678", true},
                 {"021234567", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = sent("admin/users/create");
        const auto add = form(NewEmployeeForm::Kind::byPhone);
        QSignalSpy created(add.get(), &NewEmployeeForm::created);
        add->setName(QStringLiteral("  Somchai Jaidee "));
        add->setPhone(QString::fromUtf8(c.typed));
        if (c.sent) {
            company.enqueue(
                QStringLiteral("admin/users/create"),
                testing::ScriptedResponse::json(QJsonObject{{"user_id", "@x:localhost"}}));
        }
        await(add->submitTask());
        if (c.sent) {
            ASSERT_EQ(sent("admin/users/create"), before + 1);
            const QJsonObject body =
                company.lastRequest(QStringLiteral("admin/users/create")).json();
            EXPECT_EQ(body.value("phone"), QJsonValue("0812345678"));
            EXPECT_EQ(body.value("display_name"), QJsonValue("Somchai Jaidee"));
            EXPECT_EQ(created.size(), 1);
            EXPECT_TRUE(add->phoneError().isEmpty());
        } else {
            EXPECT_EQ(sent("admin/users/create"), before);
            EXPECT_EQ(add->phoneError(), "Invalid mobile number");
            EXPECT_EQ(created.size(), 0);
        }
    }
}

TEST_F(NewEmployeeFormTest, UsernamesAndTheEmptyName) {
    const struct {
        const char *userName;
        bool valid;
    } cases[] = {{"john.doe", true}, {"John", false}, {"12345", false}, {"a b", false}, {"", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.userName);
        const int before = sent("admin/users/create");
        const auto add = form(NewEmployeeForm::Kind::byPhone);
        add->setName(QStringLiteral("Somchai"));
        add->setPhone(QStringLiteral("0898765432"));
        add->setUserName(QString::fromUtf8(c.userName));
        if (c.valid) {
            company.enqueue(
                QStringLiteral("admin/users/create"),
                testing::ScriptedResponse::json(QJsonObject{{"user_id", "@x:localhost"}}));
        }
        await(add->submitTask());
        if (c.valid) {
            ASSERT_EQ(sent("admin/users/create"), before + 1);
            const QJsonObject body =
                company.lastRequest(QStringLiteral("admin/users/create")).json();
            EXPECT_EQ(body.contains("username"), *c.userName != '\0');
            EXPECT_EQ(body.value("username").toString(), QString::fromUtf8(c.userName));
        } else {
            EXPECT_EQ(sent("admin/users/create"), before);
            EXPECT_EQ(add->userNameError(), "Invalid input!");
        }
    }
    const int before = sent("admin/users/create");
    const auto add = form(NewEmployeeForm::Kind::byPhone);
    add->setName(QStringLiteral("   "));
    add->setPhone(QStringLiteral("0898765432"));
    await(add->submitTask());
    EXPECT_EQ(add->nameError(), "Invalid input!");
    EXPECT_EQ(sent("admin/users/create"), before);
}

TEST_F(NewEmployeeFormTest, ATakenPhoneIsShownInTheFormWithWhatWasTyped) {
    company.addAdminEmployee(testing::adminEmployeeJson("@som:localhost", "Som"));
    const auto add = form(NewEmployeeForm::Kind::byPhone);
    QSignalSpy created(add.get(), &NewEmployeeForm::created);
    add->setName(QStringLiteral("Somchai"));
    add->setPhone(QStringLiteral("081-234-5678"));
    add->setTeam(static_cast<int>(EmployeeTeam::developer));
    add->setLoginApprover(true);
    await(add->submitTask());
    EXPECT_EQ(sent("admin/users/create"), 1);
    EXPECT_EQ(add->errorText(), "This number already has an account");
    EXPECT_EQ(add->phone(), "081-234-5678");
    EXPECT_EQ(add->name(), "Somchai");
    EXPECT_FALSE(add->busy());
    EXPECT_EQ(created.size(), 0);
    const QJsonArray roles =
        company.lastRequest(QStringLiteral("admin/users/create")).json().value("roles").toArray();
    EXPECT_EQ(roles.size(), 2);
    EXPECT_TRUE(roles.contains(QJsonValue("developer")));
    EXPECT_TRUE(roles.contains(QJsonValue("login_approver")));
}

TEST_F(NewEmployeeFormTest, OnlyTheOwnerMakesAnAdministrator) {
    for (const bool owner : {false, true}) {
        SCOPED_TRACE(owner);
        const auto create = form(NewEmployeeForm::Kind::loginId, owner);
        QSignalSpy issued(create.get(), &NewEmployeeForm::issued);
        EXPECT_EQ(create->adminOffered(), owner);
        create->setAdmin(true);
        create->setTeam(static_cast<int>(EmployeeTeam::caseReporter));
        await(create->submitTask());
        const QJsonObject body = company.lastRequest(QStringLiteral("admin/users/generate")).json();
        EXPECT_EQ(body.value("admin"), QJsonValue(owner));
        EXPECT_FALSE(body.contains("display_name"));
        EXPECT_EQ(body.value("roles"), QJsonValue(QJsonArray{"case_reporter"}));
        ASSERT_EQ(issued.size(), 1);
        const QList<QVariant> code = issued.takeFirst();
        EXPECT_EQ(code.at(2).toString(), "482913");
        const QStringList chips =
            owner ? QStringList{"Admin", "Case reporter"} : QStringList{"Case reporter"};
        EXPECT_EQ(code.at(3).toStringList(), chips);
    }
}

TEST_F(NewEmployeeFormTest, CopyPutsTheIdAndCodeOnTheClipboard) {
    const auto create = form(NewEmployeeForm::Kind::loginId);
    QString copied;
    create->clipboard = [&](const QString &text) { copied = text; };
    create->copyCredentials(QStringLiteral("id7"), QStringLiteral("482913"));
    EXPECT_EQ(copied, "ID: id7\nCode: 482913");
}

TEST_F(NewEmployeeFormTest, ANewAccountCanBeDeletedFromItsIdAndCodeOnce) {
    const auto create = form(NewEmployeeForm::Kind::loginId);
    await(create->submitTask());
    IssuedCodeView *view = create->issuedCode();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->code(), "482913");
    ASSERT_TRUE(view->canDelete());
    const QString userId = QStringLiteral("@%1:localhost").arg(view->loginId());
    QSignalSpy deleted(view, &IssuedCodeView::deleted);
    QSignalSpy errors(view, &IssuedCodeView::errorReported);

    company.enqueue(QStringLiteral("admin/users/deactivate"),
                    testing::ScriptedResponse::json(QJsonObject{{"error", "internal"}}, 500));
    await(view->deleteAccountTask());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).at(0).toString(),
              "Cannot connect. Check your connection and try again.");
    EXPECT_EQ(deleted.size(), 0);
    EXPECT_FALSE(view->deleting());

    // A second tap while the first runs sends nothing more.
    QCoro::Task<void> first = view->deleteAccountTask();
    EXPECT_TRUE(view->deleting());
    QCoro::Task<void> second = view->deleteAccountTask();
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(company.requestCount(QStringLiteral("admin/users/deactivate")), 2);
    EXPECT_EQ(company.lastRequest(QStringLiteral("admin/users/deactivate")).json().value("user_id"),
              QJsonValue(userId));
    EXPECT_EQ(deleted.size(), 1);
    EXPECT_TRUE(company.adminEmployee(userId).value("deactivated").toBool());
}

TEST_F(NewEmployeeFormTest, AnIssuedCodeWithoutTheCompanyApiOrAUserIdHasNoDelete) {
    IssuedLoginCode code;
    code.userId = QStringLiteral("@bob:localhost");
    code.loginId = QStringLiteral("bob");
    code.code = QStringLiteral("Q7XK2M9PLR4T");
    EXPECT_FALSE(IssuedCodeView(code, nullptr).canDelete());
    EXPECT_TRUE(IssuedCodeView(code, api).canDelete());
    code.userId.reset();
    EXPECT_FALSE(IssuedCodeView(code, api).canDelete());
}

TEST(IssuedCodeChips, AdminFirstThenTheRolesInOrder) {
    const testing::LanguageScope english(Language::english);
    EXPECT_EQ(issuedCodeChips(true, {EmployeeRole::loginApprover, EmployeeRole::developer}),
              (QStringList{"Admin", "Developer", "Sign-in approver"}));
    EXPECT_TRUE(issuedCodeChips(false, {}).isEmpty());
}

TEST(IssuedCodeChips, TheRoleNamesReadThaiUnderTheThaiUi) {
    const testing::LanguageScope thai(Language::thai);
    EXPECT_EQ(issuedCodeChips(true, {EmployeeRole::caseReporter, EmployeeRole::developer}),
              (QStringList{QString::fromUtf8("แอดมิน"), QStringLiteral("Developer"),
                           QString::fromUtf8("ผู้แจ้งเคส")}));
}

} // namespace
} // namespace zv
