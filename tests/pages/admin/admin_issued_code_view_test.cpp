// The ID and code view over a real issued code, loaded offscreen.

#include "app/qml_views.h"
#include "pages/admin/issued_code_view.h"
#include "support/admin_company_fixture.h"
#include "support/coro.h"
#include "support/language_scope.h"
#include "support/named_item.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

using testing::named;

class AdminIssuedCodeViewTest : public testing::AdminCompanyFixture {
protected:
    // The view of the code in a window; the clipboard is the test's.
    void show(const IssuedLoginCode &code, std::shared_ptr<CompanyApi> withApi) {
        view = std::make_unique<IssuedCodeView>(code, std::move(withApi));
        view->clipboard = [this](const QString &text) { copied = text; };
        prepareQmlViews();
        prepareQmlEngine(engine);
        QQmlComponent component(
            &engine,
            QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/components/AdminIssuedCodeView.qml")));
        item.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("view"), QVariant::fromValue<QObject *>(view.get())},
             {QStringLiteral("width"), 400}})));
        ASSERT_NE(item, nullptr) << component.errorString().toStdString();
        item->setParentItem(window.contentItem());
        window.resize(400, 600);
        window.show();
    }

    static IssuedLoginCode newAccount() {
        IssuedLoginCode code;
        code.userId = QStringLiteral("@id7:localhost");
        code.loginId = QStringLiteral("id7");
        code.code = QStringLiteral("482913");
        code.admin = true;
        code.roles = {EmployeeRole::developer};
        return code;
    }

    const testing::LanguageScope english{Language::english};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<IssuedCodeView> view;
    std::unique_ptr<QQuickItem> item;
    QString copied;
};

TEST_F(AdminIssuedCodeViewTest, ANewAccountShowsItsIdAndCodeWithCopyAndDelete) {
    show(newAccount(), api);
    QQuickItem *id = named(item.get(), QStringLiteral("employee_credentials_id"));
    QQuickItem *code = named(item.get(), QStringLiteral("employee_credentials_code"));
    QQuickItem *remove = named(item.get(), QStringLiteral("employee_delete_created"));
    QQuickItem *copy = named(item.get(), QStringLiteral("employee_credentials_copy"));
    ASSERT_TRUE(id && code && remove && copy);
    EXPECT_EQ(id->property("text").toString(), "id7");
    EXPECT_EQ(code->property("text").toString(), "482913");
    EXPECT_TRUE(remove->isVisible());
    EXPECT_TRUE(remove->isEnabled());
    QMetaObject::invokeMethod(copy, "clicked");
    EXPECT_EQ(copied, "ID: id7\nCode: 482913");
}

TEST_F(AdminIssuedCodeViewTest, ANewCodeOfAnAccountThatStaysHasNoDelete) {
    show(newAccount(), nullptr);
    QQuickItem *remove = named(item.get(), QStringLiteral("employee_delete_created"));
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isVisible());
}

} // namespace
} // namespace zv
