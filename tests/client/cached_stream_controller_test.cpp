#include "api/cached_stream_controller.h"
#include "support/coro.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(CachedStreamControllerTest, DeliversLaterInOrderAndRemembersLatest) {
    QObject context;
    CachedStreamController<int> stream;
    stream.add(1);
    EXPECT_EQ(stream.latest(), 1);

    QList<int> seen;
    auto subscription = stream.listen(&context, [&](const int &v) { seen.append(v); });
    stream.add(2);
    stream.add(3);
    // Never synchronous, and an element added before subscribing is not replayed.
    EXPECT_TRUE(seen.isEmpty());
    ASSERT_TRUE(testing::processEventsUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QList<int>{2, 3}));
    EXPECT_EQ(stream.latest(), 3);
}

TEST(CachedStreamControllerTest, ErrorsKeepLatestAndDroppedListenersGetNothing) {
    QObject context;
    CachedStreamController<int> stream;
    int errors = 0;
    int values = 0;
    auto kept = stream.listen(
        &context, [&](const int &) { ++values; }, [&](const std::exception_ptr &) { ++errors; });
    auto dropped = stream.listen(&context, [&](const int &) { ++values; });
    stream.add(7);
    dropped.cancel();
    stream.addError(std::make_exception_ptr(std::runtime_error("x")));
    ASSERT_TRUE(testing::processEventsUntil([&] { return errors == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(values, 1);
    EXPECT_EQ(stream.latest(), 7);
}

TEST(CachedStreamControllerTest, CloseFailsTheWaitsForTheNextElementAtOnce) {
    QObject context;
    CachedStreamController<int> stream;
    QList<int> seen;
    auto subscription = stream.listen(&context, [&](const int &v) { seen.append(v); });
    QCoro::Task<int> waiting = stream.next();
    stream.close(std::make_exception_ptr(std::runtime_error("gone")));
    ASSERT_TRUE(testing::processEventsUntil([&] { return waiting.isReady(); }));
    EXPECT_THROW(testing::await(std::move(waiting)), std::runtime_error);
    QCoro::Task<int> later = stream.next();
    ASSERT_TRUE(later.isReady());
    EXPECT_THROW(testing::await(std::move(later)), std::runtime_error);

    stream.add(1);
    ASSERT_TRUE(testing::processEventsUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QList<int>{1}) << "listeners stay";
}

} // namespace
} // namespace zv
