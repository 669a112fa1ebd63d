/*
 * Runs refreshSessionAfterSoftLogout against a table of refresh callbacks that succeed or throw,
 * and sorts what comes out of the awaited call by exception type.
 */
#include "api/matrix_exception.h"
#include "app/soft_logout.h"
#include "support/coro.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

TEST(SoftLogoutTest, OnlyAGoneSessionEndsIt) {
    enum class Outcome { refreshed, sessionEnds, sessionKept, passedOn };
    struct Case {
        const char *name;
        std::function<void()> refresh;
        Outcome expected;
    };
    const auto refusal = [](const char *code) {
        return [code] { throw MatrixException(QJsonObject{{"errcode", code}}); };
    };
    const Case cases[] = {
        {"refreshed", [] {}, Outcome::refreshed},
        {"forbidden", refusal("M_FORBIDDEN"), Outcome::sessionEnds},
        {"unknown token", refusal("M_UNKNOWN_TOKEN"), Outcome::sessionEnds},
        {"deactivated", refusal("M_USER_DEACTIVATED"), Outcome::sessionEnds},
        {"rate limited", refusal("M_LIMIT_EXCEEDED"), Outcome::sessionKept},
        {"transport", [] { throw Exception("offline"); }, Outcome::passedOn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Because co_return makes this a coroutine, a throw from c.refresh() is stored in the task
        // and surfaces when the task is awaited, not when the lambda is called.
        std::function<QCoro::Task<void>()> refresh = [&c]() -> QCoro::Task<void> {
            c.refresh();
            co_return;
        };
        // Stays in place when nothing is thrown, so a normal return counts as refreshed.
        Outcome outcome = Outcome::refreshed;
        try {
            await(refreshSessionAfterSoftLogout(std::move(refresh)));
        } catch (const MatrixException &) {
            // M_LIMIT_EXCEEDED also starts as a MatrixException, so that row passes only if it
            // arrives here as SessionKeptError instead.
            outcome = Outcome::sessionEnds;
        } catch (const SessionKeptError &e) {
            outcome = Outcome::sessionKept;
            EXPECT_TRUE(e.cause());
        } catch (const Exception &) {
            outcome = Outcome::passedOn;
        }
        EXPECT_EQ(outcome, c.expected);
    }
}

} // namespace
} // namespace zv
