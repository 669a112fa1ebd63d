#include "api/async.h"
#include "app/app_presence.h"
#include "app/desktop_runner.h"
#include "recording_runner.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/gate.h"
#include "support/language_scope.h"
#include "support/signal_recorder.h"
#include "support/test_json.h"

#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;
using testing::RecordingRunner;

// A tray that shows what the runner last gave it.
class RecordingTray : public RunnerTray {
public:
    struct Shown {
        QString open;
        QString quit;
        QString unread;
        int count = 0;
    };
    std::optional<Shown> shown;
    bool hidden = false;
    void show(const QString &open, const QString &quit, const QString &unread, int count) override {
        shown = Shown{open, quit, unread, count};
        hidden = false;
    }
    void hide() override { hidden = true; }
    bool available() const override { return isAvailable; }
    bool isAvailable = true;
};

TEST(AppPresenceTest, TheUnreadCountCarriesNoLabelsBeforeALanguageThenTheLanguagesLabels) {
    RecordingRunner runner;
    AppPresence presence(&runner);

    presence.setUnreadCount(3);
    ASSERT_TRUE(processEventsUntil([&] { return runner.calls.size() == 1; }));
    EXPECT_EQ(runner.calls[0].method, QStringLiteral("setUnreadCount"));
    const QVariantMap first = runner.calls[0].argument.toMap();
    EXPECT_EQ(first.value(QStringLiteral("count")).toInt(), 3);
    ASSERT_TRUE(first.contains(QStringLiteral("labels")));
    EXPECT_TRUE(first.value(QStringLiteral("labels")).isNull());
    EXPECT_FALSE(presence.menuLabels());

    {
        const testing::LanguageScope thai(Language::thai);
        presence.setMenuLabels();
        ASSERT_TRUE(processEventsUntil([&] { return runner.calls.size() == 2; }));
        EXPECT_EQ(runner.calls[1].method, QStringLiteral("setMenuLabels"));
        const QVariantMap labels = runner.calls[1].argument.toMap();
        EXPECT_EQ(labels.value(QStringLiteral("unread")).toString(), QStringLiteral("ยังไม่ได้อ่าน 3"));
        EXPECT_EQ(labels.value(QStringLiteral("open")).toString(), QStringLiteral("เปิด ZaviVari"));
        EXPECT_EQ(labels.value(QStringLiteral("quit")).toString(),
                  QStringLiteral("ออกจาก ZaviVari"));
    }
    {
        // After a switch to English, the next labels and counts speak English.
        const testing::LanguageScope english(Language::english);
        presence.setMenuLabels();
        presence.setUnreadCount(4);
        ASSERT_TRUE(processEventsUntil([&] { return runner.calls.size() == 4; }));
        EXPECT_EQ(runner.calls[2].argument.toMap().value(QStringLiteral("unread")).toString(),
                  QStringLiteral("Unread: 3"));
        const QVariantMap counted =
            runner.calls[3].argument.toMap().value(QStringLiteral("labels")).toMap();
        EXPECT_EQ(counted.value(QStringLiteral("unread")).toString(), QStringLiteral("Unread: 4"));
        EXPECT_EQ(counted.value(QStringLiteral("open")).toString(),
                  QStringLiteral("Open ZaviVari"));
    }
}

// The in-process runner shows in its tray what the app sends it.
TEST(AppPresenceTest, TheDesktopRunnersTrayShowsTheUnreadCountInTheAppsLanguage) {
    auto tray = std::make_unique<RecordingTray>();
    RecordingTray *shown = tray.get();
    DesktopRunner runner({}, std::move(tray), {});
    AppPresence presence(&runner);
    runner.setPresence(&presence);

    presence.setUnreadCount(3);
    ASSERT_TRUE(processEventsUntil([&] { return runner.unreadCount() == 3; }));
    // No strings known yet: no unread line.
    EXPECT_EQ(runner.unreadLabel(), QString());
    ASSERT_TRUE(shown->shown);
    EXPECT_EQ(shown->shown->count, 3);
    EXPECT_EQ(shown->shown->unread, QString());

    const testing::LanguageScope thai(Language::thai);
    presence.setMenuLabels();
    ASSERT_TRUE(processEventsUntil([&] { return !runner.unreadLabel().isEmpty(); }));
    EXPECT_EQ(runner.unreadLabel(), QStringLiteral("ยังไม่ได้อ่าน 3"));
    EXPECT_EQ(shown->shown->unread, QStringLiteral("ยังไม่ได้อ่าน 3"));
    EXPECT_EQ(shown->shown->open, QStringLiteral("เปิด ZaviVari"));
    EXPECT_EQ(shown->shown->quit, QStringLiteral("ออกจาก ZaviVari"));

    presence.setUnreadCount(0);
    ASSERT_TRUE(processEventsUntil([&] { return runner.unreadCount() == 0; }));
    EXPECT_EQ(shown->shown->unread, QStringLiteral("ยังไม่ได้อ่าน 0"));
    EXPECT_EQ(shown->shown->count, 0);
}

TEST(AppPresenceTest, ARunnerThatNeverAnswersPrepareExitDelaysTheExitByTwoSeconds) {
    testing::FakeClock clock;
    testing::Gate never;
    RecordingRunner runner;
    runner.prepareExitGate = &never;
    AppPresence presence(&runner);
    Logger::instance().entries.clear();

    std::optional<int> exitCode;
    runDetached(quitApp(presence, clock, [&](int code) { exitCode = code; }));
    ASSERT_TRUE(processEventsUntil([&] { return !runner.callsOf("prepareExit").isEmpty(); }));
    clock.advance(std::chrono::milliseconds(1999));
    QCoreApplication::processEvents();
    EXPECT_FALSE(exitCode);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(processEventsUntil([&] { return exitCode.has_value(); }));
    EXPECT_EQ(*exitCode, 0);
    EXPECT_TRUE(
        testing::loggedMessages(LogLevel::warning)
            .contains(QStringLiteral("Unable to take the app out of the notification area")));
    // The late answer still ends its call, which frees what the call held.
    never.open();
    EXPECT_TRUE(processEventsUntil([&] { return runner.answered == 1; }));
}

TEST(AppPresenceTest, ARunnerThatAnswersPrepareExitLetsTheAppExitAtOnce) {
    testing::FakeClock clock;
    auto tray = std::make_unique<RecordingTray>();
    RecordingTray *shown = tray.get();
    DesktopRunner runner({}, std::move(tray), {});
    AppPresence presence(&runner);
    Logger::instance().entries.clear();

    std::optional<int> exitCode;
    runDetached(quitApp(presence, clock, [&](int code) { exitCode = code; }));
    ASSERT_TRUE(processEventsUntil([&] { return exitCode.has_value(); }));
    EXPECT_EQ(*exitCode, 0);
    EXPECT_TRUE(runner.exitPrepared());
    EXPECT_TRUE(shown->hidden);
    EXPECT_TRUE(testing::loggedMessages(LogLevel::warning).isEmpty());
}

TEST(AppPresenceTest, ARunnersRefusalOrMissingHandlerOnlyLogs) {
    struct Case {
        const char *name;
        std::function<QVariant()> answer;
        LogLevel level;
        QString message;
    };
    const std::vector<Case> cases{
        {"refused", []() -> QVariant { throw RunnerChannelException("DENIED", "denied"); },
         LogLevel::warning, QStringLiteral("Unable to update Mac app presence")},
        {"no handler", []() -> QVariant { throw MissingRunnerHandlerException("none"); },
         LogLevel::debug, QStringLiteral("Mac app presence unavailable")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Logger::instance().entries.clear();
        RecordingRunner runner;
        runner.answer = c.answer;
        AppPresence presence(&runner);
        presence.setUnreadCount(2);
        ASSERT_TRUE(processEventsUntil(
            [&] { return testing::loggedMessages(c.level).contains(c.message); }));
        await(presence.prepareExit());
        // The links it cannot tell are none.
        EXPECT_TRUE(await(presence.takeLaunchLinks()).isEmpty());
    }
    // Without any runner every call is a debug line.
    Logger::instance().entries.clear();
    AppPresence alone(nullptr);
    alone.setUnreadCount(1);
    EXPECT_TRUE(await(alone.takeLaunchLinks()).isEmpty());
    ASSERT_TRUE(processEventsUntil([&] {
        return testing::loggedMessages(LogLevel::debug)
            .contains(QStringLiteral("Mac app presence unavailable"));
    }));
    EXPECT_TRUE(testing::loggedMessages(LogLevel::warning).isEmpty());
}

TEST(AppPresenceTest, RunnerCallsReachTheirListenersUnchanged) {
    AppPresence presence(nullptr);
    const auto hidden = testing::recordSignal(&presence, &AppPresence::windowHidden);
    const auto links = testing::recordSignal(&presence, &AppPresence::linkOpened);

    EXPECT_FALSE(presence.onRunnerCall(QStringLiteral("windowHidden"), false).isValid());
    ASSERT_EQ(hidden->size(), 1);
    EXPECT_EQ((*hidden)[0][0].toBool(), false);
    presence.onRunnerCall(QStringLiteral("openLink"), QStringLiteral("https://x/u/a"));
    ASSERT_EQ(links->size(), 1);
    EXPECT_EQ((*links)[0][0].toString(), QStringLiteral("https://x/u/a"));
    // An unknown method, or a known one with the wrong kind of argument, changes nothing.
    EXPECT_FALSE(presence.onRunnerCall(QStringLiteral("somethingElse"), true).isValid());
    presence.onRunnerCall(QStringLiteral("windowHidden"), QStringLiteral("false"));
    EXPECT_EQ(hidden->size(), 1);
    EXPECT_EQ(links->size(), 1);
}

TEST(AppPresenceTest, TheMacStateIsTrueOnlyWhereTheAnswerSaysExactlyTrue) {
    RecordingRunner runner;
    runner.answer = [] {
        return QVariant(QVariantMap{{"openAtLogin", true},
                                    {"menuBarVisible", "true"},
                                    {"loginSupported", 1},
                                    {"loginNeedsApproval", true}});
    };
    AppPresence presence(&runner);
    const MacAppState state = await(presence.readMacAppState());
    EXPECT_TRUE(state.openAtLogin);
    EXPECT_FALSE(state.menuBarVisible);
    EXPECT_FALSE(state.loginSupported);
    EXPECT_TRUE(state.loginNeedsApproval);
    await(presence.setMacOpenAtLogin(false));
    ASSERT_EQ(runner.callsOf("setOpenAtLogin").size(), 1);
    EXPECT_EQ(runner.callsOf("setOpenAtLogin")[0].argument, QVariant(false));

    // No state in the answer fails the call.
    runner.answer = [] { return QVariant(); };
    EXPECT_THROW(await(presence.setMacMenuBarVisible(true)), RunnerChannelException);
}

TEST(DesktopRunnerTest, AnswersTheChannelsMethods) {
    auto tray = std::make_unique<RecordingTray>();
    int windowShown = 0;
    DesktopRunner::Actions actions;
    actions.showWindow = [&] { ++windowShown; };
    DesktopRunner runner({QStringLiteral("https://chat.zavivari.example/u/anna")}, std::move(tray),
                         actions);

    const QVariantMap state = await(runner.invokeMethod(QStringLiteral("getState"))).toMap();
    EXPECT_EQ(state.value(QStringLiteral("menuBarVisible")), QVariant(true));
    EXPECT_TRUE(state.contains(QStringLiteral("elevated")));
    EXPECT_EQ(state.value(QStringLiteral("dropTarget")), QVariant(true));
    // The start links go out once.
    EXPECT_EQ(await(runner.invokeMethod(QStringLiteral("takeLinks"))).toStringList(),
              QStringList{QStringLiteral("https://chat.zavivari.example/u/anna")});
    EXPECT_TRUE(await(runner.invokeMethod(QStringLiteral("takeLinks"))).toList().isEmpty());
    await(runner.invokeMethod(QStringLiteral("showWindow")));
    EXPECT_EQ(windowShown, 1);
    EXPECT_THROW(await(runner.invokeMethod(QStringLiteral("noSuchMethod"))),
                 MissingRunnerHandlerException);
}

TEST(DesktopRunnerTest, LinksOfALaterStartReachTheAppOrWaitForIt) {
    int windowShown = 0;
    DesktopRunner::Actions actions;
    actions.showWindow = [&] { ++windowShown; };
    DesktopRunner runner({}, nullptr, actions);
    // Before the app listens, they wait among the start links.
    runner.openLinks({QStringLiteral("com.zavivari.chat://chat/u/ben")});
    EXPECT_EQ(await(runner.invokeMethod(QStringLiteral("takeLinks"))).toStringList(),
              QStringList{QStringLiteral("com.zavivari.chat://chat/u/ben")});

    AppPresence presence(&runner);
    runner.setPresence(&presence);
    const auto links = testing::recordSignal(&presence, &AppPresence::linkOpened);
    runner.openLinks({QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_EQ(links->size(), 2);
    EXPECT_EQ((*links)[0][0].toString(), QStringLiteral("a"));
    EXPECT_EQ((*links)[1][0].toString(), QStringLiteral("b"));
    EXPECT_EQ(windowShown, 1);

    // The window's hiding and showing reach the app as "windowHidden".
    const auto hidden = testing::recordSignal(&presence, &AppPresence::windowHidden);
    runner.onWindowHidden(true);
    runner.onWindowHidden(false);
    ASSERT_EQ(hidden->size(), 2);
    EXPECT_EQ((*hidden)[0][0].toBool(), true);
    EXPECT_EQ((*hidden)[1][0].toBool(), false);
}

// Closing the window while the tray shows the app only hides the window: the app runs on and
// does not end with its last window. Without a tray, and once the exit is under way, closing
// quits, and only once.
TEST(DesktopRunnerTest, ClosingTheWindowHidesItToTheTrayOrQuitsWithoutOne) {
    struct Case {
        const char *name;
        bool trayAvailable;
        bool exitPrepared;
        WindowCloseAction action;
    };
    const Case cases[] = {
        {"tray shown", true, false, WindowCloseAction::hideToTray},
        {"no tray in the session", false, false, WindowCloseAction::quit},
        {"exit under way", true, true, WindowCloseAction::quit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto tray = std::make_unique<RecordingTray>();
        tray->isAvailable = c.trayAvailable;
        DesktopRunner runner({}, std::move(tray), {});
        if (c.exitPrepared) {
            await(runner.invokeMethod(QStringLiteral("prepareExit")));
        }
        EXPECT_EQ(runner.closeAction(), c.action);

        QWindow window;
        window.resize(200, 200);
        window.show();
        ASSERT_TRUE(processEventsUntil([&] { return window.isVisible(); }));
        int quits = 0;
        MainWindowCloseGuard *guard =
            MainWindowCloseGuard::install(window, runner, [&quits] { ++quits; });
        EXPECT_EQ(MainWindowCloseGuard::install(window, runner, [] {}), guard);
        bool lastWindowClosed = false;
        QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, &window,
                         [&] { lastWindowClosed = true; });

        EXPECT_FALSE(window.close());
        QCoreApplication::processEvents();
        EXPECT_FALSE(lastWindowClosed);
        if (c.action == WindowCloseAction::hideToTray) {
            EXPECT_FALSE(window.isVisible());
            EXPECT_EQ(quits, 0);
            // Shown again from the tray, and closed again.
            window.show();
            ASSERT_TRUE(processEventsUntil([&] { return window.isVisible(); }));
            EXPECT_FALSE(window.close());
            EXPECT_FALSE(window.isVisible());
            EXPECT_EQ(quits, 0);
        } else {
            EXPECT_EQ(quits, 1);
            EXPECT_FALSE(window.close());
            EXPECT_EQ(quits, 1);
        }
    }
}

TEST(DesktopRunnerTest, TheLinksOfTheCommandLineAreItsArgumentsThatAreNoOptions) {
    EXPECT_EQ(launchLinksOfArguments({QStringLiteral("--verbose"),
                                      QStringLiteral("https://chat.zavivari.example/u/anna"),
                                      QString(), QStringLiteral("mailto:x")}),
              (QStringList{QStringLiteral("https://chat.zavivari.example/u/anna"),
                           QStringLiteral("mailto:x")}));
    EXPECT_TRUE(launchLinksOfArguments({}).isEmpty());
}

} // namespace
} // namespace zv
