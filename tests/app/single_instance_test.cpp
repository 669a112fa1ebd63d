#include "app/app_presence.h"
#include "app/desktop_runner.h"
#include "app/single_instance.h"
#include "support/coro.h"
#include "support/private_session_bus.h"
#include "support/signal_recorder.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// Two starts of the app on one session bus: the second hands its link to the first, whose
// runner gives it to the app, and learns it must end.
TEST(SingleInstanceTest, ASecondStartPassesItsLinkToTheRunningAppOverTheSessionBus) {
    testing::PrivateSessionBus bus;
    ASSERT_TRUE(bus.running());

    int windowShown = 0;
    DesktopRunner::Actions actions;
    actions.showWindow = [&] { ++windowShown; };
    DesktopRunner runner({}, nullptr, actions);
    AppPresence presence(&runner);
    runner.setPresence(&presence);
    const auto opened = testing::recordSignal(&presence, &AppPresence::linkOpened);
    SingleInstance first(bus.connect(QStringLiteral("first")),
                         [&](const QStringList &links) { runner.openLinks(links); });
    ASSERT_TRUE(first.claim());

    SingleInstance second(bus.connect(QStringLiteral("second")), {});
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(
        await(second.passLinks({QStringLiteral("https://www.chat.zavivari.example/u/@Alice")})));
    ASSERT_TRUE(processEventsUntil([&] { return opened->size() == 1; }));
    EXPECT_EQ((*opened)[0][0].toString(),
              QStringLiteral("https://www.chat.zavivari.example/u/@Alice"));
    EXPECT_EQ(windowShown, 1);

    // A start without links still brings the window up.
    SingleInstance third(bus.connect(QStringLiteral("third")), {});
    EXPECT_FALSE(third.claim());
    EXPECT_TRUE(await(third.passLinks({})));
    ASSERT_TRUE(processEventsUntil([&] { return windowShown == 2; }));
    EXPECT_EQ(opened->size(), 1);
}

TEST(SingleInstanceTest, WithoutASessionBusTheAppRunsAlone) {
    SingleInstance alone(QDBusConnection(QStringLiteral("no such bus")), {});
    EXPECT_TRUE(alone.claim());
}

} // namespace
} // namespace zv
