/*
 * Checks that work given to onThreadPool runs on another thread while its result, its exception
 * and its log lines come back to the caller, and that readEndpointAnswer chooses the thread by the
 * size of the body. The fixture silences the Logger's outputs and empties its entries around each
 * of its tests, so those see only their own lines. The endpoint tests use a reader function that
 * notes the thread it ran on in a global.
 */
#include "api/endpoint_answer.h"
#include "api/format_exception.h"
#include "api/logger.h"
#include "api/on_thread_pool.h"
#include "support/coro.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

class OnThreadPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        Logger &log = Logger::instance();
        // std::exchange takes the output functions out and leaves empty ones, so lines logged by a
        // test are only collected. TearDown puts the same functions back.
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
    // Taken outside the lambda, because inside it currentThread() names the thread that runs the
    // work.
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
    // The return type has to be written out: a body that only throws would be deduced as void.
    const auto work = []() -> int {
        Logger::instance().warning(QStringLiteral("about to fail"));
        throw FormatException(QStringLiteral("Invalid JSON"));
    };
    // The exception must keep its type across the threads, and the warning logged before the throw
    // must not be lost with the result.
    EXPECT_THROW(await(onThreadPool(work)), FormatException);
    EXPECT_EQ(loggedMessages(), QStringList({"about to fail"}));
}

// Where the last answer was read, and how many entries it held.
QThread *answerReadOn = nullptr;
// The tests look at the noted thread only after await has returned, when this function has
// finished. A missing "entries" key would count as 0, since toArray() then gives an empty array.
int answerEntries(const QJsonObject &answer) {
    answerReadOn = QThread::currentThread();
    return int(answer.value(QStringLiteral("entries")).toArray().size());
}
constexpr Endpoint<int> entriesEndpoint{RequestType::GET, "entries", Authorization::required,
                                        &answerEntries};

HttpResponse answerWithEntries(int count, int status = 200) {
    QJsonArray entries;
    for (int i = 0; i < count; ++i) {
        entries.append(QStringLiteral("entry %1 of the answer").arg(i));
    }
    HttpResponse response;
    response.statusCode = status;
    response.body = QJsonDocument(QJsonObject{{"entries", entries}}).toJson();
    return response;
}

// A large answer, as a backup listing of many sessions, is decoded and read off this thread;
// a small one here, without waiting for the pool.
TEST(EndpointAnswerTest, ALargeAnswerIsReadOnThePoolAndASmallOneHere) {
    struct Case {
        int entries;
        bool onPool;
    };
    for (const Case &c : {Case{3, false}, Case{20000, true}}) {
        SCOPED_TRACE(c.entries);
        const HttpResponse response = answerWithEntries(c.entries);
        // Guards the table itself. Each entry's text has at least 21 characters, so 20000 of them
        // make over 400000 bytes; should the threshold move past either size, the test stops here
        // and does not check the wrong path.
        ASSERT_EQ(response.body.size() >= answerReadOnPoolFrom, c.onPool);
        // Reset so that the thread noted in the previous case cannot pass for this one's.
        answerReadOn = nullptr;
        EXPECT_EQ(await(readEndpointAnswer(entriesEndpoint, response)), c.entries);
        ASSERT_NE(answerReadOn, nullptr);
        EXPECT_EQ(answerReadOn != QThread::currentThread(), c.onPool);
    }
}

TEST(EndpointAnswerTest, AnErrorStatusOrBrokenTextFailsLargeOrSmall) {
    for (const int entries : {3, 20000}) {
        SCOPED_TRACE(entries);
        HttpResponse refused = answerWithEntries(entries, 403);
        refused.body = R"({"errcode":"M_FORBIDDEN","error":"No backup for you"})";
        EXPECT_THROW(await(readEndpointAnswer(entriesEndpoint, refused)), MatrixException);
        HttpResponse broken = answerWithEntries(entries);
        // The byte 0xFF occurs in no valid UTF-8 and nothing but white space may follow the
        // closing brace, so the text is broken although its entries are intact. The type of the
        // exception is left open.
        broken.body.append('\xff');
        EXPECT_ANY_THROW(await(readEndpointAnswer(entriesEndpoint, broken)));
    }
}

} // namespace
} // namespace zv
