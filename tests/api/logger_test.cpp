/*
 * Drives the process-wide Logger and checks the coloured console line, the filter by level, the
 * stored entries and the caller line picked from a stack trace. Logger::instance() is shared
 * state, so the fixture redirects its console into a list for each test and restores it
 * afterwards.
 */
#include "api/logger.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto &logger = Logger::instance();
        saved = logger.console;
        logger.entries.clear();
        logger.listener = nullptr;
        // The callback captures this, so TearDown has to replace it before the fixture object is
        // destroyed.
        logger.console = [this](const QString &line) { printed.append(line); };
    }
    void TearDown() override {
        auto &logger = Logger::instance();
        logger.console = saved;
        logger.listener = nullptr;
        logger.entries.clear();
    }

    QStringList printed;
    std::function<void(const QString &)> saved;
};

TEST_F(LoggerTest, PrintsWarningWithErrorAndTrace) {
    Logger::instance().warning("msg", QStringLiteral("err"), QStringLiteral("trace"));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0], QStringLiteral("[Matrix] \x1b[33mmsg - err\ntrace\x1b[0m"));
}

TEST_F(LoggerTest, PrintsOnlyUpToInfoAndMarksCritical) {
    auto &logger = Logger::instance();
    logger.info("i", QStringLiteral("e"));
    logger.debug("d");
    logger.verbose("v");
    logger.wtf("w");
    // Four calls give two lines: debug and verbose entries are stored but not printed, which is
    // why entries still holds four.
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed[0], QStringLiteral("[Matrix] \x1b[32mi - e\x1b[0m"));
    EXPECT_EQ(printed[1], QStringLiteral("[Matrix] \x1b[31m!!!CRITICAL!!! w\x1b[0m"));
    EXPECT_EQ(logger.entries.size(), 4);
}

TEST_F(LoggerTest, AppLoggingKeepsNewest2000AndDropsDebug) {
    auto &logger = Logger::instance();
    logger.debug("early debug");
    logger.info("early info");
    logger.initAppLogging();
    // Switching to app logging also removes the debug entry stored earlier.
    ASSERT_EQ(logger.entries.size(), 1);
    EXPECT_EQ(logger.entries[0].message, "early info");

    logger.debug("late debug");
    EXPECT_EQ(logger.entries.size(), 1);
    for (int i = 0; i < 2001; ++i) {
        logger.info(QString::number(i));
    }
    // With "early info" there were 2002 entries, so the two oldest, "early info" and "0", have
    // gone.
    ASSERT_EQ(logger.entries.size(), 2000);
    EXPECT_EQ(logger.entries.first().message, "1");
    EXPECT_EQ(logger.entries.last().message, "2000");
}

TEST(CallerPositionTest, Table) {
    struct Case {
        const char *name;
        QString trace;
        QString expected;
    };
    // The third line wins, without its frame number and padding; a shorter trace falls back to its
    // first line.
    const Case cases[] = {
        {"one line", "only line", "only line"},
        {"two lines", "first\nsecond", "first"},
        {"three lines", "#0 a\n#1 b\n#2      caller (file.cpp:3)", "caller (file.cpp:3)"},
        {"empty", "", "(unknown position)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(callerPositionOfStackTrace(c.trace), c.expected);
    }
}

} // namespace
} // namespace zv
