#include "company/check_stale_rooms.h"
#include "support/coro.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;

struct Probe {
    int clears = 0;
    int serverAsks = 0;
};

TEST(CheckStaleRoomsTest, ClearsOnlyWhenJoinedRoomsAreGoneAndAtMostDaily) {
    const QStringList both{QStringLiteral("!a:x"), QStringLiteral("!b:x")};
    struct Case {
        const char *name;
        QStringList local;
        QStringList server;
        bool serverFails;
        std::optional<std::chrono::milliseconds> clearedAgo;
        bool cleared;
        int serverAsks;
    };
    const Case cases[] = {
        {"a room is gone", both, {QStringLiteral("!a:x")}, false, {}, true, 1},
        {"all rooms still there", both, both, false, {}, false, 1},
        {"no joined rooms never asks", {}, {}, false, {}, false, 0},
        {"cleared an hour ago", both, {}, false, 1h, false, 0},
        {"cleared a day ago", both, {}, false, 24h, true, 1},
        {"server fails", both, {}, true, {}, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeClock clock;
        InMemoryKeyValueSettings settings;
        if (c.clearedAgo) {
            settings.setValue(staleRoomsClearedAtKey, clock.nowMs() - c.clearedAgo->count());
        }
        const auto before = settings.getInt(staleRoomsClearedAtKey);
        Probe probe;
        const bool cleared = await(checkStaleRooms(
            [&]() -> QCoro::Task<void> {
                ++probe.clears;
                co_return;
            },
            [&] { return c.local; },
            [&]() -> QCoro::Task<QStringList> {
                ++probe.serverAsks;
                if (c.serverFails) {
                    throw std::runtime_error("unreachable");
                }
                co_return c.server;
            },
            settings, clock));
        EXPECT_EQ(cleared, c.cleared);
        EXPECT_EQ(probe.clears, c.cleared ? 1 : 0);
        EXPECT_EQ(probe.serverAsks, c.serverAsks);
        EXPECT_EQ(settings.getInt(staleRoomsClearedAtKey),
                  c.cleared ? std::optional<qint64>(clock.nowMs()) : before);
    }
}

} // namespace
} // namespace zv
