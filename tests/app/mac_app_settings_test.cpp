/*
 * Checks the macOS settings section against a scripted runner: the first read of the state, the
 * two switches, and the note shown when something fails. Calls go from MacAppSettings through
 * AppPresence to invokeMethod, which logs each name, so a test can also prove that a call was not
 * made. Answers arrive while events are processed, and a gate can hold them back so that the state
 * in between can be checked.
 */
#include "app/app_presence.h"
#include "app/mac_app_settings.h"
#include "app/qml_views.h"
#include "support/coro.h"
#include "support/gate.h"
#include "support/language_scope.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::processEventsUntil;

// The macOS runner: answers "getState" and the two changes with its state, or refuses the
// changes when told to.
class FakeMacRunner : public RunnerChannel {
public:
    QVariantMap state{{"openAtLogin", false},
                      {"menuBarVisible", true},
                      {"loginSupported", true},
                      {"loginNeedsApproval", false}};
    // Affects the two changes only; getState is still answered, which lets the settings recover
    // the real state after a refusal.
    bool refuseChanges = false;
    QStringList methods;
    // While set, answers wait for it to open.
    testing::Gate *hold = nullptr;

    QCoro::Task<QVariant> invokeMethod(QString method, QVariant argument) override {
        // Logged before the wait and before any refusal, so the list holds calls that are still
        // waiting or that failed.
        methods.append(method);
        if (hold) {
            co_await hold->wait();
        }
        if (method == QLatin1String("setOpenAtLogin") ||
            method == QLatin1String("setMenuBarVisible")) {
            if (refuseChanges) {
                // Thrown before the state is touched, so a later getState reports the old value.
                throw RunnerChannelException(QStringLiteral("DENIED"));
            }
            state[method == QLatin1String("setOpenAtLogin") ? "openAtLogin" : "menuBarVisible"] =
                argument.toBool();
        }
        // A change is answered with the whole state, as getState is, so the caller can take over
        // both switches from one answer.
        co_return state;
    }
};

TEST(MacAppSettingsTest, ARunnerWithoutLoginItemsKeepsTheLoginSwitchOffWithTheMacOS13Note) {
    const testing::LanguageScope english(Language::english);
    FakeMacRunner runner;
    // Set before MacAppSettings is built, because it asks for the state without being told to.
    runner.state["loginSupported"] = false;
    testing::Gate answer;
    runner.hold = &answer;
    AppPresence presence(&runner);
    MacAppSettings settings(&presence, true);
    // Before the state is in: login off, the menu-bar icon on, neither switch usable.
    EXPECT_FALSE(settings.openAtLogin());
    EXPECT_TRUE(settings.menuBarVisible());
    EXPECT_FALSE(settings.menuBarSwitchEnabled());
    answer.open();
    ASSERT_TRUE(processEventsUntil([&] { return settings.state().has_value(); }));
    // The state is in by now, so the login switch is off because of loginSupported and not because
    // of the wait.
    EXPECT_FALSE(settings.loginSwitchEnabled());
    EXPECT_TRUE(settings.menuBarSwitchEnabled());
    EXPECT_EQ(settings.note(), QStringLiteral("Open at login requires macOS 13 or later."));
}

TEST(MacAppSettingsTest, AFailedChangeShowsTheRunnersStateAndTheNoteOfThatSwitch) {
    const testing::LanguageScope thai(Language::thai);
    FakeMacRunner runner;
    AppPresence presence(&runner);
    MacAppSettings settings(&presence, true);
    ASSERT_TRUE(processEventsUntil([&] { return settings.state().has_value(); }));
    EXPECT_EQ(settings.note(), QString());

    // While a change runs, both switches rest and take no other change.
    testing::Gate answer;
    // Holds the change in flight, so that the busy state lasts long enough to be checked.
    runner.hold = &answer;
    settings.setOpenAtLogin(true);
    EXPECT_TRUE(settings.busy());
    EXPECT_FALSE(settings.loginSwitchEnabled());
    EXPECT_FALSE(settings.menuBarSwitchEnabled());
    settings.setMenuBarVisible(false);
    // The second change is dropped and not queued: its name never reaches the runner, and the icon
    // is still visible after the gate opens.
    EXPECT_EQ(runner.methods.count(QStringLiteral("setMenuBarVisible")), 0);
    answer.open();
    ASSERT_TRUE(processEventsUntil([&] { return !settings.busy(); }));
    EXPECT_TRUE(settings.openAtLogin());
    EXPECT_TRUE(settings.menuBarVisible());
    runner.hold = nullptr;

    runner.refuseChanges = true;
    settings.setMenuBarVisible(false);
    ASSERT_TRUE(processEventsUntil([&] { return !settings.busy(); }));
    // The switch falls back to what the runner reports, not to the value asked for.
    EXPECT_TRUE(settings.menuBarVisible());
    EXPECT_EQ(settings.error(), MacAppSettings::Error::menu);
    EXPECT_EQ(settings.note(), QStringLiteral("เปลี่ยนไอคอนบนแถบเมนูไม่ได้ ลองอีกครั้ง"));
    // After a refusal the settings ask for the state again, which is where the value shown comes
    // from.
    EXPECT_EQ(runner.methods.last(), QStringLiteral("getState"));

    // A failure of the other switch replaces the menu note with the login one.
    settings.setOpenAtLogin(false);
    ASSERT_TRUE(processEventsUntil([&] { return !settings.busy(); }));
    EXPECT_EQ(settings.note(), QStringLiteral("macOS ไม่อนุญาตให้เปลี่ยน ลองอีกครั้งในตั้งค่าระบบ"));
}

TEST(MacAppSettingsTest, ElsewhereTheSectionIsHiddenAndAsksNothing) {
    FakeMacRunner runner;
    AppPresence presence(&runner);
    MacAppSettings settings(&presence, false);
    // Resuming is a second occasion to read the state, after construction; with the section off,
    // neither may reach the runner.
    settings.onResumed();
    QCoreApplication::processEvents();
    EXPECT_FALSE(settings.shown());
    EXPECT_TRUE(runner.methods.isEmpty());

    // A runner that cannot tell: the read note.
    AppPresence none(nullptr);
    MacAppSettings failing(&none, true);
    ASSERT_TRUE(processEventsUntil([&] { return failing.error().has_value(); }));
    EXPECT_EQ(failing.error(), MacAppSettings::Error::read);
}

// The section in the settings view: on this platform it is hidden, so it takes no space.
TEST(MacAppSettingsTest, TheSectionViewIsHiddenOffMacOS) {
    QQmlEngine engine;
    prepareQmlEngine(engine);
    FakeMacRunner runner;
    AppPresence presence(&runner);
    MacAppSettings settings(&presence, MacAppSettings::platformIsMacOS());
    QQmlComponent component(
        &engine,
        QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/components/MacAppSettingsSection.qml")));
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("settings"), QVariant::fromValue(&settings)}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // Compared with the platform check instead of a fixed false, so the test also holds when it
    // runs on macOS.
    EXPECT_EQ(root->property("visible").toBool(), MacAppSettings::platformIsMacOS());
}

} // namespace
} // namespace zv
