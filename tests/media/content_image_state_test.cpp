/*
 * Drives ContentImageState through loading, caching, retrying and changing views, with a scripted
 * loader in place of the network and a fake clock in place of time. setInputs either finds the
 * bytes in the shared ImageBytesCache or starts the loader, whose result arrives once events are
 * processed. The tests therefore wait with processEventsUntil before they read bytes(), and count
 * loader calls to tell a cache hit from a new load.
 */
#include "api/http_client.h"
#include "media/content_image_state.h"
#include "media/image_bytes_cache.h"
#include "media/media_download_coordinator.h"
#include "support/coro.h"
#include "support/fake_clock.h"

#include <functional>
#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::processEventsUntil;

// A loader whose next answers the test decides; it counts its calls and what they asked.
struct ScriptedLoader {
    int calls = 0;
    QList<ContentImageInputs> asked;
    // The call number starts at 1, because loader() counts before it asks. An answer may also
    // throw; the exception then leaves the coroutine as a failed load.
    std::function<QByteArray(int call)> answer = [](int) { return QByteArray("picture"); };

    // The returned function keeps a pointer to this object, so the script has to outlive every
    // state that may still call it.
    ContentImageLoader loader() {
        return [this](ContentImageInputs inputs) -> QCoro::Task<std::optional<QByteArray>> {
            ++calls;
            asked.append(inputs);
            co_return answer(calls);
        };
    }
};

// Two calls with the same arguments give equal inputs, which is what lets a test ask for "the same
// view" twice.
ContentImageInputs viewOf(const QString &uri, const QString &key = QStringLiteral("$event")) {
    ContentImageInputs inputs;
    inputs.uri = uri;
    inputs.cacheKey = key;
    inputs.cacheGroup = QStringLiteral("!room");
    inputs.useThumbnail = true;
    inputs.width = 100;
    inputs.height = 50;
    return inputs;
}

class ContentImageStateTest : public ::testing::Test {
protected:
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    // Shared by all states of one test and new for each test, as gtest builds a fresh fixture
    // every time.
    ImageBytesCache cache;
    ScriptedLoader script;
};

TEST_F(ContentImageStateTest, LoadsOnceAndKeepsTheBytesForTheSameView) {
    ContentImageState state(clock, cache, script.loader());
    state.setInputs(viewOf(QStringLiteral("mxc://localhost/a")));
    ASSERT_TRUE(processEventsUntil([&] { return state.bytes().has_value(); }));
    EXPECT_EQ(*state.bytes(), "picture");
    state.setInputs(viewOf(QStringLiteral("mxc://localhost/a")));
    EXPECT_EQ(script.calls, 1);
    EXPECT_TRUE(state.bytes().has_value());

    // Another view of the same tile finds it in the shared cache.
    ContentImageState again(clock, cache, script.loader());
    again.setInputs(viewOf(QStringLiteral("mxc://localhost/a")));
    // No events are processed in between: a cached picture is there as soon as setInputs returns.
    EXPECT_EQ(again.bytes(), QByteArray("picture"));
    EXPECT_EQ(script.calls, 1);
}

TEST_F(ContentImageStateTest, TheFullPictureIsNeverATilesThumbnail) {
    script.answer = [](int call) {
        return call == 1 ? QByteArray("thumbnail") : QByteArray("full");
    };
    ContentImageState tile(clock, cache, script.loader());
    tile.setInputs(viewOf(QStringLiteral("mxc://localhost/a")));
    ASSERT_TRUE(processEventsUntil([&] { return tile.bytes().has_value(); }));

    // Same address, cache key and group as the tile; only the thumbnail flag differs, and that
    // alone must lead to a separate cache entry and a second load.
    ContentImageInputs viewer = viewOf(QStringLiteral("mxc://localhost/a"));
    viewer.useThumbnail = false;
    ContentImageState full(clock, cache, script.loader());
    full.setInputs(viewer);
    ASSERT_TRUE(processEventsUntil([&] { return full.bytes().has_value(); }));
    EXPECT_EQ(*full.bytes(), "full");
    EXPECT_EQ(script.calls, 2);
}

TEST_F(ContentImageStateTest, ATransientFailureRetriesEvery2sWhileShownAMissingFileNever) {
    struct Case {
        const char *name;
        std::function<void()> fail;
        int callsAfter6s;
        bool unavailable;
    };
    // A network failure is tried at 0, 2, 4 and 6 seconds, which makes 4 calls. A missing file is
    // final after the first call and marks the state unavailable.
    const Case cases[] = {
        {"network failure", [] { throw HttpException(QStringLiteral("connection refused")); }, 4,
         false},
        {"missing file", [] { throw MediaNotFound(); }, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLoader failing;
        failing.answer = [&c](int) -> QByteArray {
            c.fail();
            return {};
        };
        ContentImageState state(clock, cache, failing.loader());
        bool changed = false;
        QObject::connect(&state, &ContentImageState::changed, [&changed] { changed = true; });
        // The cases share one cache and one clock, so each gets its own address, built from its
        // name without the spaces.
        state.setInputs(
            viewOf(QStringLiteral("mxc://localhost/") + QString::fromUtf8(c.name).remove(u' ')));
        ASSERT_TRUE(processEventsUntil([&] { return failing.calls == 1; }));
        for (int second = 0; second < 6; ++second) {
            clock->advance(std::chrono::seconds(1));
        }
        EXPECT_EQ(failing.calls, c.callsAfter6s);
        EXPECT_EQ(state.unavailable(), c.unavailable);
        EXPECT_TRUE(changed);

        state.dispose();
        const int before = failing.calls;
        // Ten seconds would be time for five more retries if dispose() left the timer running.
        clock->advance(std::chrono::seconds(10));
        EXPECT_EQ(failing.calls, before) << "a view that went asks no more";
    }
}

TEST_F(ContentImageStateTest, AResultForAnEarlierViewIsDropped) {
    std::function<void()> release;
    bool released = false;
    // Holds back only the old address until the clock moves, so the test can make the earlier load
    // finish after the later one.
    ContentImageLoader slow =
        [&](ContentImageInputs inputs) -> QCoro::Task<std::optional<QByteArray>> {
        ++script.calls;
        if (inputs.uri.endsWith(QLatin1String("/old"))) {
            co_await testing::nextSignal(clock.get(), &testing::FakeClock::advanced);
            released = true;
        }
        co_return inputs.uri.toUtf8();
    };
    ContentImageState state(clock, cache, slow);
    state.setInputs(viewOf(QStringLiteral("mxc://localhost/old")));
    ASSERT_TRUE(processEventsUntil([&] { return script.calls == 1; }));
    state.setInputs(viewOf(QStringLiteral("mxc://localhost/new"), QStringLiteral("$other")));
    ASSERT_TRUE(processEventsUntil([&] { return state.bytes().has_value(); }));
    // The new picture is already shown here; even one millisecond emits advanced and lets the old
    // load go on to its result.
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(processEventsUntil([&] { return released; }));
    EXPECT_EQ(*state.bytes(), "mxc://localhost/new");
    EXPECT_FALSE(cache.get(QStringLiteral("!room"), ContentImageState::cacheEntryKey(viewOf(
                                                        QStringLiteral("mxc://localhost/old")))))
        << "nothing of the earlier view is cached";
}

} // namespace
} // namespace zv
