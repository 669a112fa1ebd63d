#include "api/async.h"
#include "support/coro.h"
#include "support/next_signal.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::nextSignal;
using testing::processEventsUntil;

// A signal emitted twice before the waiter's turn comes wakes it once, and the second
// emission touches nothing of the waiter that has gone by then (the sanitizer would see it).
TEST(NextSignalTest, TwoEmissionsBeforeTheWaitersTurnWakeItOnce) {
    detail::CompletionSignal signal;
    int woken = 0;
    bool done = false;
    const auto wait = [&]() -> QCoro::Task<void> {
        co_await nextSignal(&signal, &detail::CompletionSignal::completed);
        ++woken;
        // Waits again in the same frame, where the first wait's awaiter was.
        co_await nextSignal(&signal, &detail::CompletionSignal::completed);
        ++woken;
        done = true;
    };
    QCoro::Task<void> task = wait();
    emit signal.completed();
    emit signal.completed();
    ASSERT_TRUE(processEventsUntil([&] { return woken == 1; }));
    // The second emission came before the second wait began: it is not taken for it.
    QCoreApplication::processEvents();
    EXPECT_EQ(woken, 1);
    emit signal.completed();
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    EXPECT_EQ(woken, 2);
}

} // namespace
} // namespace zv
