/*
 * Runs one tile's countdown on a fake clock and checks when it ticks, what time it shows and what
 * status it ends in. The fixture hands the tile a pending request with 5 seconds left, then puts
 * it inside the viewport, while two counters record the signals it sends. Time moves when a test
 * advances the clock, and the event loop is then run so that the tile can catch up before it is
 * read.
 */
#include "app/sign_in_approval_tile_state.h"
#include "support/fake_clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;

class SignInApprovalTileStateTest : public ::testing::Test {
protected:
    SignInApprovalTileStateTest() {
        LoginApprovalRequest request;
        request.requestId = QStringLiteral("req-1");
        request.status = LoginApprovalStatus::pending;
        request.expiresAt = clock->now().addSecs(5);
        tile.setRequest(request);
        QObject::connect(&tile, &SignInApprovalTileState::ticked, [this] { ++ticks; });
        QObject::connect(&tile, &SignInApprovalTileState::rebuildRequested, [this] { ++rebuilds; });
        tile.setGeometry(onScreen, viewport);
        QCoreApplication::processEvents();
    }

    // A second passes, and the frame after it.
    void second() {
        clock->advance(1s);
        QCoreApplication::processEvents();
    }

    const QRectF viewport{0, 0, 400, 600};
    const QRectF onScreen{0, 100, 400, 80};
    const QRectF scrolledAway{0, 900, 400, 80};
    // Declared before the tile, which is built from it: members are initialised in this order.
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    SignInApprovalTileState tile{clock};
    int ticks = 0;
    int rebuilds = 0;
};

TEST_F(SignInApprovalTileStateTest, TicksOnlyWhileItCanBeSeen) {
    EXPECT_TRUE(tile.ticking());
    EXPECT_EQ(tile.secondsLeft(), 5);
    second();
    EXPECT_EQ(tile.secondsLeft(), 4);

    struct Case {
        const char *name;
        std::function<void()> hide;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"scrolled out of view", [&] { tile.setGeometry(scrolledAway, viewport); },
         [&] { tile.setGeometry(onScreen, viewport); }},
        {"another page on top", [&] { tile.setPageCurrent(false); },
         [&] { tile.setPageCurrent(true); }},
        {"the app in the background", [&] { tile.onLifecycleChanged(Qt::ApplicationHidden); },
         [&] { tile.onLifecycleChanged(Qt::ApplicationActive); }},
    };
    // The loop starts with 4 seconds left and each case spends one, so 1 is left when the third is
    // shown again. A fourth case would reach 0, where the clock stops whether the tile can be seen
    // or not.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.hide();
        QCoreApplication::processEvents();
        EXPECT_FALSE(tile.ticking());
        const int before = ticks;
        clock->advance(1s);
        EXPECT_EQ(ticks, before) << "no ticks out of sight";
        c.show();
        // Within one frame the clock is current again.
        QCoreApplication::processEvents();
        EXPECT_TRUE(tile.ticking());
        EXPECT_EQ(tile.now(), clock->now());
    }
}

TEST_F(SignInApprovalTileStateTest, TheLastSecondStopsTheClockAndShowsTheRequestExpired) {
    for (int i = 0; i < 5; ++i) {
        second();
    }
    EXPECT_EQ(tile.secondsLeft(), 0);
    EXPECT_FALSE(tile.ticking());
    EXPECT_EQ(tile.effectiveStatus(), LoginApprovalStatus::expired);
    EXPECT_EQ(rebuilds, 1);

    // A decision made in the tile counts instead and needs no clock.
    SignInApprovalTileState decided(clock);
    LoginApprovalRequest request;
    request.status = LoginApprovalStatus::pending;
    // A minute is left, so the stopped clock below comes from the decision and not from an expiry.
    request.expiresAt = clock->now().addSecs(60);
    decided.setRequest(request);
    decided.setGeometry(onScreen, viewport);
    decided.setDecidedHere(LoginApprovalStatus::approved);
    QCoreApplication::processEvents();
    EXPECT_FALSE(decided.ticking());
    EXPECT_EQ(decided.effectiveStatus(), LoginApprovalStatus::approved);
}

} // namespace
} // namespace zv
