#include "api/repeating_run.h"
#include "support/coro.h"
#include "support/gate.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(RepeatingRunTest, RequestsDuringARunAddOnePassAndShareItsEnd) {
    RepeatingRun runs;
    int passes = 0;
    testing::Gate gate;
    std::function<QCoro::Task<void>()> pass = [&]() -> QCoro::Task<void> {
        ++passes;
        co_await gate.wait();
    };
    std::function<bool()> keepGoing = [] { return true; };
    QCoro::Task<void> first = runs.request(pass, keepGoing);
    EXPECT_TRUE(runs.running());
    QCoro::Task<void> second = runs.request(pass, keepGoing);
    QCoro::Task<void> third = runs.request(pass, keepGoing);
    gate.open();
    testing::await(std::move(first));
    testing::await(std::move(second));
    testing::await(std::move(third));
    EXPECT_EQ(passes, 2);
    EXPECT_FALSE(runs.running());

    // A run whose owner went stops after its pass.
    int later = 0;
    std::function<QCoro::Task<void>()> counted = [&]() -> QCoro::Task<void> {
        ++later;
        co_return;
    };
    std::function<bool()> ownerGone = [] { return false; };
    testing::await(runs.request(counted, ownerGone));
    EXPECT_EQ(later, 1);
}

} // namespace
} // namespace zv
