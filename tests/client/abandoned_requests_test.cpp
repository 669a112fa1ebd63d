#include "support/client_test_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace zv::testing {
namespace {

using namespace std::chrono_literals;

using AbandonedRequestsTest = ClientTestFixture;

// A request the client stops waiting for gives its connection back: the server sees it
// closed while it still holds the answer.
TEST_F(AbandonedRequestsTest, ARequestNobodyWaitsForAnyMoreIsAborted) {
    struct Case {
        const char *name;
        std::function<void()> abandon;
    };
    const Case cases[] = {
        {"its time is up", [this] { clock->advance(30s); }},
        {"the client is disposed", [this] { await(client->dispose()); }},
    };
    std::optional<Responder> held;
    homeserver.server().routeDeferred(
        "GET", QStringLiteral("/_matrix/client/v3/profile/{userId}"),
        [&](const RecordedRequest &, Responder responder) { held = responder; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        held.reset();
        makeClient(openDatabase());
        signIn();
        bool failed = false;
        auto fetch = [](Client &client, bool &failure) -> QCoro::Task<void> {
            try {
                co_await client.fetchProfile(QStringLiteral("@bob:localhost"));
            } catch (const std::exception &) {
                failure = true;
            }
        };
        runDetached(fetch(*client, failed));
        ASSERT_TRUE(processEventsUntil([&] { return held && held->connected(); }));

        c.abandon();
        EXPECT_TRUE(processEventsUntil([&] { return failed; }));
        EXPECT_TRUE(processEventsUntil([&] { return !held->connected(); }));
        if (!client->isStopped()) {
            await(client->dispose());
        }
        client.reset();
    }
}

} // namespace
} // namespace zv::testing
