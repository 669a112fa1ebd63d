// The calls tab's view, loaded offscreen over a real call log and account.

#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "pages/calls/calls_page_fixture.h"
#include "support/language_scope.h"
#include "support/quick_input.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Alice's calls: Bob's video call she answered, a missed group ring in "Plans".
class CallsPageViewTest : public CallsPageFixture {
protected:
    // The app's language is Thai until the user picks another.
    LanguageScope thai{Language::thai};

    void SetUp() override {
        CallsPageFixture::SetUp();
        add(directId, CallDirection::incoming, 60, 125s, true);
        add(roomId, CallDirection::missed, 600);
        host = std::make_unique<QmlRootViewHost>(engine);
        host->showChatApp(std::make_shared<ClientList>(ClientList{shared}), {}, settings.get());
        app = qobject_cast<ChatApp *>(host->controller());
        ASSERT_TRUE(app);

        controller = new CallsPageController(environment());

        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/pages/CallsPage.qml")));
        view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{"app", QVariant::fromValue<QObject *>(app)},
             {"controller", QVariant::fromValue<QObject *>(controller)},
             {"wide", false}})));
        ASSERT_TRUE(view) << component.errorString().toStdString();
        controller->setParent(view.get());
        window.resize(900, 700);
        view->setParentItem(window.contentItem());
        view->setSize(QSizeF(window.width(), window.height()));
        window.show();
    }

    void TearDown() override {
        view.reset();
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CallsPageFixture::TearDown();
    }

    QObject *find(const QString &name) const { return findByName(view.get(), name); }
    QString textOf(const QString &row, const QString &part) const {
        QObject *found = findByName(find(row), part);
        return found ? found->property("text").toString() : QString();
    }
    bool isShown(const QString &name) const {
        auto *item = qobject_cast<QQuickItem *>(find(name));
        return item && item->isVisible();
    }

    QQmlEngine engine;
    std::unique_ptr<QmlRootViewHost> host;
    ChatApp *app = nullptr;
    CallsPageController *controller = nullptr;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;
};

TEST_F(CallsPageViewTest, TheRowsShowTheirCallsAndCallBackByLayout) {
    ASSERT_TRUE(processEventsUntil([&] { return isShown("calls_row_1"); }));
    EXPECT_EQ(textOf("calls_row_0", "calls_row_name"), QStringLiteral("Bob"));
    EXPECT_EQ(textOf("calls_row_0", "calls_row_detail"), QStringLiteral("ขาเข้า (2 นาที)"));
    EXPECT_EQ(textOf("calls_row_1", "calls_row_detail"), QStringLiteral("สายที่ไม่ได้รับ"));
    EXPECT_TRUE(isShown("calls_filter_missed"));
    EXPECT_TRUE(isShown("calls_start_new_call"));
    EXPECT_FALSE(isShown("calls_title"));
    // Narrow: a tap calls back with the row's kind.
    QMetaObject::invokeMethod(find("calls_row_0"), "clicked");
    EXPECT_EQ(calls, (QList<std::pair<QString, bool>>{{directId, true}}));

    view->setProperty("wide", true);
    ASSERT_TRUE(processEventsUntil([&] {
        return textOf("calls_row_0", "calls_row_detail") == QStringLiteral("สายเรียกเข้า · 2:05");
    }));
    EXPECT_TRUE(isShown("calls_title"));
    EXPECT_FALSE(isShown("calls_start_new_call"));
    // Wide: a tap opens the chat, the button calls.
    QMetaObject::invokeMethod(find("calls_row_1"), "clicked");
    QMetaObject::invokeMethod(findByName(find("calls_row_1"), "calls_row_call"), "clicked");
    EXPECT_EQ(locations, QStringList{"/rooms/" + roomId});
    EXPECT_EQ(calls.last(), std::pair(roomId, false));
}

TEST_F(CallsPageViewTest, MissedOnlyAndClearingLeaveTheEmptyState) {
    ASSERT_TRUE(processEventsUntil([&] { return isShown("calls_row_1"); }));
    QMetaObject::invokeMethod(find("calls_filter_missed"), "clicked");
    ASSERT_TRUE(processEventsUntil([&] { return !isShown("calls_row_1"); }));
    EXPECT_EQ(textOf("calls_row_0", "calls_row_name"), QStringLiteral("Plans"));
    EXPECT_FALSE(isShown("calls_empty"));

    QMetaObject::invokeMethod(find("calls_clear_history"), "triggered");
    ASSERT_TRUE(processEventsUntil([&] { return dialogs.current() != nullptr; }));
    dialogs.current()->accept();
    ASSERT_TRUE(processEventsUntil([&] { return isShown("calls_empty"); }));
    EXPECT_EQ(findByName(view.get(), "calls_empty_title")->property("text").toString(),
              QStringLiteral("ยังไม่มีประวัติการโทร"));
    EXPECT_TRUE(history->entries().isEmpty());
}

} // namespace
} // namespace zv
