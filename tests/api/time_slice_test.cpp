#include "api/time_slice.h"
#include "support/coro.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// A long loop on the UI thread gives the event loop its turn once its budget is spent: what was
// waiting (here a timer that fell due) runs during the pause, not after the loop.
TEST(TimeSlice, APauseLetsTheEventLoopRunWhatWaits) {
    QElapsedTimer spent;
    spent.start();
    TimeSlice slice(std::chrono::milliseconds(100));
    EXPECT_FALSE(slice.due()) << "a fresh slice has its whole budget";
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    while (!slice.due()) {
        ASSERT_LT(spent.elapsed(), 5'000);
    }
    EXPECT_GE(spent.elapsed(), 100);
    EXPECT_FALSE(fired) << "nothing runs while the loop holds the thread";
    bool resumed = false;
    const auto loop = [&]() -> QCoro::Task<void> {
        co_await slice.pause();
        resumed = true;
    };
    QCoro::Task<void> pausing = loop();
    EXPECT_FALSE(resumed) << "the pause hands the thread back";
    ASSERT_TRUE(testing::processEventsUntil([&] { return resumed; }));
    EXPECT_TRUE(fired);
    await(std::move(pausing));
    EXPECT_FALSE(slice.due()) << "the pause starts the next stretch";
}

} // namespace
} // namespace zv
