#include "media/map_session_provider.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/gate.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::FakeClock;
using testing::processEventsUntil;

// The company's map session endpoint as the provider sees it: every call counted, held
// behind a gate when asked, failing when told.
class MapSessionProviderTest : public ::testing::Test {
protected:
    // Made before the provider, which keeps it.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<MapSessionProvider> provider = MapSessionProvider::create(
        [this]() -> QCoro::Task<MapSession> {
            const int call = ++fetches;
            if (hold) {
                co_await gate.wait();
            }
            if (failNext) {
                failNext = false;
                throw Exception(QStringLiteral("map session refused"));
            }
            co_return MapSession{QStringLiteral("https://maps.example/%1/{z}/{x}/{y}").arg(call),
                                 clock->now().addSecs(lifetimeSeconds)};
        },
        clock);

    testing::Gate gate;
    bool hold = false;
    bool failNext = false;
    int lifetimeSeconds = 600;
    int fetches = 0;
};

TEST_F(MapSessionProviderTest, ASessionIsKeptUntilAMinuteBeforeItExpires) {
    struct Case {
        const char *name;
        std::chrono::seconds later;
        int fetches;
    };
    // The session expires 600 s after it was fetched.
    const Case cases[] = {
        {"fresh", 0s, 1},
        {"61 s left", 539s, 1},
        {"59 s left", 541s, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fetches = 0;
        auto fresh = MapSessionProvider::create(
            [this]() -> QCoro::Task<MapSession> {
                ++fetches;
                co_return MapSession{QStringLiteral("t"), clock->now().addSecs(600)};
            },
            clock);
        await(fresh->session());
        clock->advance(c.later);
        await(fresh->session());
        EXPECT_EQ(fetches, c.fetches);
    }
}

TEST_F(MapSessionProviderTest, TwoAsksShareOneFetch) {
    hold = true;
    std::optional<MapSession> first;
    std::optional<MapSession> second;
    auto ask = [](std::shared_ptr<MapSessionProvider> p,
                  std::optional<MapSession> *into) -> QCoro::Task<void> {
        *into = co_await p->session();
    };
    QCoro::Task<void> a = ask(provider, &first);
    QCoro::Task<void> b = ask(provider, &second);
    EXPECT_TRUE(provider->fetching());
    gate.open();
    ASSERT_TRUE(processEventsUntil([&] { return first && second; }));
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(*first, *second);
    EXPECT_FALSE(provider->fetching());
}

TEST_F(MapSessionProviderTest, AfterAFailedFetchTheNextAskFetchesAgain) {
    failNext = true;
    EXPECT_THROW(await(provider->session()), Exception);
    EXPECT_FALSE(provider->fetching());
    const MapSession session = await(provider->session());
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(session.tileUrlTemplate, QStringLiteral("https://maps.example/2/{z}/{x}/{y}"));
}

TEST_F(MapSessionProviderTest, AFailureUnderWayReachesEveryWaiterAndIsThenForgotten) {
    hold = true;
    failNext = true;
    int failures = 0;
    auto ask = [](std::shared_ptr<MapSessionProvider> p, int *failed) -> QCoro::Task<void> {
        try {
            co_await p->session();
        } catch (const Exception &) {
            ++*failed;
        }
    };
    QCoro::Task<void> a = ask(provider, &failures);
    QCoro::Task<void> b = ask(provider, &failures);
    gate.open();
    ASSERT_TRUE(processEventsUntil([&] { return failures == 2; }));
    EXPECT_EQ(fetches, 1);
    hold = false;
    await(provider->session());
    EXPECT_EQ(fetches, 2);
}

} // namespace
} // namespace zv
