#include "api/cached_stream_controller.h"
#include "support/coro.h"

#include <QMutex>
#include <QThread>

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

TEST(CachedStreamControllerTest, ListenersHearEveryValueOfEveryStreamInTheOrderOfTheAdds) {
    QObject first;
    QObject second;
    CachedStreamController<int> numbers;
    CachedStreamController<QString> names;
    QStringList heard;
    auto a =
        numbers.listen(&first, [&](const int &v) { heard.append(QStringLiteral("a%1").arg(v)); });
    auto b =
        names.listen(&second, [&](const QString &v) { heard.append(QStringLiteral("b") + v); });
    auto c =
        numbers.listen(&second, [&](const int &v) { heard.append(QStringLiteral("c%1").arg(v)); });
    // Many values in one stretch, as a large sync adds them, mixed over the two streams.
    QStringList expected;
    for (int i = 0; i < 500; ++i) {
        numbers.add(i);
        expected << QStringLiteral("a%1").arg(i) << QStringLiteral("c%1").arg(i);
        if (i % 100 == 0) {
            names.add(QString::number(i));
            expected << QStringLiteral("b%1").arg(i);
        }
    }
    // A listener that comes after the adds hears none of them; one that goes hears no more.
    QList<int> late;
    auto d = numbers.listen(&first, [&](const int &v) { late.append(v); });
    c.cancel();
    EXPECT_TRUE(heard.isEmpty());
    expected.removeIf([](const QString &entry) { return entry.startsWith(QLatin1Char('c')); });
    ASSERT_TRUE(testing::processEventsUntil([&] { return heard.size() == expected.size(); }));
    EXPECT_EQ(heard, expected);
    EXPECT_TRUE(late.isEmpty());

    // A queued call made after an add runs after its delivery.
    heard.clear();
    numbers.add(1000);
    bool after = false;
    QMetaObject::invokeMethod(
        &first, [&] { after = heard == QStringList{QStringLiteral("a1000")}; },
        Qt::QueuedConnection);
    ASSERT_TRUE(testing::processEventsUntil([&] { return after; }));
}

TEST(CachedStreamControllerTest, AListenerOnAnotherThreadHearsThereAndAGoneContextNothing) {
    QThread worker;
    worker.start();
    auto *remote = new QObject;
    remote->moveToThread(&worker);
    auto *gone = new QObject;
    CachedStreamController<int> stream;
    QMutex lock;
    QList<int> heardThere;
    bool onWorker = true;
    auto there = stream.listen(remote, [&](const int &v) {
        const QMutexLocker locked(&lock);
        onWorker = onWorker && QThread::currentThread() == &worker;
        heardThere.append(v);
    });
    int heardByGone = 0;
    auto dropped = stream.listen(gone, [&](const int &) { ++heardByGone; });
    stream.add(1);
    stream.add(2);
    delete gone;
    ASSERT_TRUE(testing::processEventsUntil([&] {
        const QMutexLocker locked(&lock);
        return heardThere.size() == 2;
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(heardThere, (QList<int>{1, 2}));
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(heardByGone, 0);
    worker.quit();
    worker.wait();
    delete remote;
}

} // namespace
} // namespace zv
