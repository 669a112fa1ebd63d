#include "api/format_exception.h"
#include "api/logger.h"
#include "api/on_thread_pool.h"
#include "support/coro.h"

#include <QThread>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

class OnThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        Logger &log = Logger::instance();
        savedConsole = std::exchange(log.console, nullptr);
        savedListener = std::exchange(log.listener, nullptr);
        log.entries.clear();
    }
    void TearDown() override {
        Logger &log = Logger::instance();
        log.console = savedConsole;
        log.listener = savedListener;
        log.entries.clear();
    }

    QStringList loggedMessages() const {
        QStringList messages;
        for (const LogEvent &event : std::as_const(Logger::instance().entries)) {
            messages.append(event.message);
        }
        return messages;
    }

    std::function<void(const QString &)> savedConsole;
    std::function<void(const LogEvent &)> savedListener;
};

TEST_F(OnThreadPoolTest, TheWorkRunsOffThisThreadAndItsLinesReachThisThreadsLog) {
    QThread *const caller = QThread::currentThread();
    Logger::instance().info(QStringLiteral("before"));
    const auto work = [caller] {
        Logger::instance().warning(QStringLiteral("skipped an event"));
        Logger::instance().debug(QStringLiteral("read the answer"));
        return QThread::currentThread() != caller;
    };
    EXPECT_TRUE(await(onThreadPool(work)));
    // In order, after what this thread logged before.
    EXPECT_EQ(loggedMessages(), QStringList({"before", "skipped an event", "read the answer"}));
}

TEST_F(OnThreadPoolTest, AFailureIsRethrownHereWithWhatItLogged) {
    const auto work = []() -> int {
        Logger::instance().warning(QStringLiteral("about to fail"));
        throw FormatException(QStringLiteral("Invalid JSON"));
    };
    EXPECT_THROW(await(onThreadPool(work)), FormatException);
    EXPECT_EQ(loggedMessages(), QStringList({"about to fail"}));
}

} // namespace
} // namespace zv
