#include "media/mpv_media_engine.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(MpvMediaEngineTest, VideoNeedsTheEngineFirst) {
    MpvMediaEngine engine;
    EXPECT_THROW(engine.initVideoPlayback(), MediaEngineException);
    engine.initialise();
    EXPECT_TRUE(engine.initialised());
    // A second start keeps the running engine.
    engine.initialise();
    EXPECT_NO_THROW(engine.initVideoPlayback());
    EXPECT_TRUE(engine.soundCopiesFolder().endsWith("zavivari-sounds"));
}

} // namespace
} // namespace zv
