#include "api/logger.h"
#include "app/chat_app.h"
#include "app/qml_root_view_host.h"
#include "app/startup_error_app.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/gate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <qcorosignal.h>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

QString textOf(QObject *root, const char *objectName) {
    QObject *item = root->findChild<QObject *>(QString::fromLatin1(objectName));
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

TEST(StartupErrorReportTest, ListsTheNewestTwoHundredEntriesOldestFirst) {
    QList<LogEvent> entries;
    for (int i = 0; i < 350; ++i) {
        entries.append(LogEvent{QStringLiteral("line %1").arg(i), {}, {}, LogLevel::info});
    }
    entries.append(LogEvent{QStringLiteral("Request failed"), QStringLiteral("timeout"),
                            QStringLiteral("#0 send\n#1 main"), LogLevel::warning});
    const QString report =
        buildStartupErrorReport(QStringLiteral("boom"), QStringLiteral("#0 startApp"), entries,
                                QStringLiteral("windows"), QStringLiteral("1.2.0"));
    const QStringList lines = report.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5 + 200 + 2);
    EXPECT_EQ(lines.mid(0, 5),
              (QStringList{"ZaviVari: 1.2.0", "Platform: windows", "The app could not start: boom",
                           "#0 startApp", "Recent logs:"}));
    EXPECT_EQ(lines.at(5), QStringLiteral("[INFO] line 151"));
    EXPECT_EQ(lines.at(203), QStringLiteral("[INFO] line 349"));
    EXPECT_EQ(lines.at(204), QStringLiteral("[WARNING] Request failed - timeout"));
    EXPECT_EQ(lines.at(205), QStringLiteral("#0 send"));
    EXPECT_EQ(lines.at(206), QStringLiteral("#1 main"));
    EXPECT_FALSE(report.endsWith(QLatin1Char('\n')));
}

using testing::Gate;

TEST(StartupErrorAppTest, RetriesOnceAtATime) {
    Gate gate;
    int runs = 0;
    StartupErrorApp app(
        QStringLiteral("boom"), {},
        [&]() -> QCoro::Task<void> {
            ++runs;
            return gate.wait();
        },
        false, QLocale(QLocale::English));
    app.retry();
    app.retry();
    app.handleApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(app.retrying());
    EXPECT_EQ(runs, 1);
    gate.open();
    EXPECT_TRUE(processEventsUntil([&] { return !app.retrying(); }));
    EXPECT_EQ(runs, 1);
}

TEST(StartupErrorAppTest, ComingBackRetriesOnlyWhenTheCredentialStoreWasLocked) {
    for (bool keyFailure : {false, true}) {
        SCOPED_TRACE(keyFailure);
        int runs = 0;
        StartupErrorApp app(
            QStringLiteral("boom"), {},
            [&]() -> QCoro::Task<void> {
                ++runs;
                co_return;
            },
            keyFailure, QLocale(QLocale::English));
        app.handleApplicationStateChanged(Qt::ApplicationActive);
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, keyFailure ? 1 : 0);
        EXPECT_EQ(app.icon(), keyFailure ? QStringLiteral("lock") : QStringLiteral("error"));
    }
}

TEST(StartupErrorAppTest, CopiesTheReportWithTheRecentLog) {
    Logger::instance().initAppLogging();
    Logger::instance().entries.clear();
    Logger::instance().warning(QStringLiteral("Something earlier"));
    StartupErrorApp app(QStringLiteral("boom"), QStringLiteral("#0 here"), {}, false,
                        QLocale(QLocale::English));
    QList<std::pair<QString, int>> shown;
    QObject::connect(&app, &StartupErrorApp::messageShown, [&](const QString &text, int ms) {
        shown.append({text, ms});
    });
    app.copyErrorDetails();
    ASSERT_TRUE(processEventsUntil([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown.at(0).first, QStringLiteral("Error details copied"));
    EXPECT_EQ(shown.at(0).second, 4000);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("ZaviVari: ")));
    EXPECT_TRUE(copied.contains(QStringLiteral("\nPlatform: windows\nThe app could not start: "
                                               "boom\n#0 here\nRecent logs:\n")));
    EXPECT_TRUE(copied.endsWith(QStringLiteral("[WARNING] Something earlier")));
}

class RootViewTest : public ::testing::Test {
protected:
    QQmlEngine engine;
    QmlRootViewHost host{engine};
};

TEST_F(RootViewTest, TheFailureScreenShowsItsTextsInTheLanguageOfThePlatform) {
    struct Case {
        const char *name;
        QLocale locale;
        bool keyFailure;
        const char *title;
        const char *advice;
        const char *button;
        const char *copy;
    };
    const Case cases[] = {
        {"thai", QLocale(QLocale::Thai), false, "เปิดแอปไม่สำเร็จ",
         "ลองอีกครั้ง หากยังเปิดไม่ได้ ให้คัดลอกรายละเอียดข้อผิดพลาดแล้วส่งให้ทีมที่ดูแล ZaviVari", "ลองอีกครั้ง",
         "คัดลอกรายละเอียดข้อผิดพลาด"},
        {"english, locked store", QLocale(QLocale::English), true, "The app could not start",
         "Unlock this phone to open your chats. The app tries again by itself when you come "
         "back to it.",
         "Try again", "Copy error details"},
        {"german falls back to english", QLocale(QLocale::German), false, "The app could not start",
         "Try again. If it keeps happening, copy the error details and send them to the team "
         "that looks after ZaviVari.",
         "Try again", "Copy error details"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.setPlatformLocale(c.locale);
        host.showStartupErrorApp({QStringLiteral("boom"), {}, c.keyFailure, {}});
        QObject *root = host.rootObject();
        ASSERT_TRUE(qobject_cast<QQuickWindow *>(root));
        EXPECT_EQ(textOf(root, "startup_error_title"), QString::fromUtf8(c.title));
        EXPECT_EQ(textOf(root, "startup_error_advice"), QString::fromUtf8(c.advice));
        EXPECT_EQ(textOf(root, "startup_retry_button"), QString::fromUtf8(c.button));
        EXPECT_EQ(textOf(root, "startup_copy_error_details_button"), QString::fromUtf8(c.copy));
    }
}

TEST_F(RootViewTest, RetryButtonReplacesTheScreenWithTheApp) {
    QTemporaryDir dir;
    auto store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
    StartupFailure failure{QStringLiteral("boom"), {}, false, {}};
    failure.retry = [&]() -> QCoro::Task<void> {
        host.showChatApp(std::make_shared<ClientList>(), {}, store.get());
        co_return;
    };
    host.showStartupErrorApp(failure);
    QObject *button = host.rootObject()->findChild<QObject *>("startup_retry_button");
    ASSERT_TRUE(button);
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(processEventsUntil([&] { return qobject_cast<ChatApp *>(host.controller()); }));
    auto *window = qobject_cast<QQuickWindow *>(host.rootObject());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), QStringLiteral("ZaviVari"));
    EXPECT_TRUE(window->isVisible());
    // A fresh store has no theme mode (system) and the light offscreen palette.
    EXPECT_EQ(window->color(), QColor(0xF2, 0xF3, 0xF7));
    EXPECT_TRUE(window->findChild<QObject *>("chat_app_page"));
}

} // namespace
} // namespace zv
