/*
 * Checks in two steps how large a content image is decoded. contentImageDecodeSize turns the
 * layout sides, the pixel ratio and the thumbnail settings into pixel bounds, and fittedDecodeSize
 * then fits a picture into them. One table row drives both steps, and the second step gets the
 * bounds that the first returned, so a wrong bound can fail both checks.
 */
#include "media/content_image_decode_size.h"

#include <gtest/gtest.h>
#include <limits>

namespace zv {
namespace {

TEST(ContentImageDecodeSizeTest, ThumbnailsDecodeAtTheShownSizeAndNeverLarger) {
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        std::optional<double> width;
        std::optional<double> height;
        bool thumbnail;
        std::optional<int> thumbnailSize;
        double ratio;
        ContentImageDecodeSize bounds;
        QSize picture;
        QSize decoded;
    };
    // Bounds are the sides times the ratio, rounded up: 40 x 30 at 1.5 gives 60 x 45. With the
    // flag, a thumbnail size caps them, so 60 becomes 50, and 4000 x 3000 then fits as 50 x 37.5,
    // rounded to 50 x 38. Without the flag the sides and the ratio do not count.
    const Case cases[] = {
        {"40 x 30 at 1.5", 40, 30, true, std::nullopt, 1.5, {60, 45}, {4000, 3000}, {60, 45}},
        {"40 x 30 at 1.5, at most 50", 40, 30, true, 50, 1.5, {50, 45}, {4000, 3000}, {50, 38}},
        {"a tall picture fits the height",
         40,
         30,
         true,
         std::nullopt,
         1.5,
         {60, 45},
         {300, 900},
         {15, 45}},
        {"no flag: the thumbnail size both ways",
         24,
         24,
         false,
         192,
         3,
         {192, 192},
         {1000, 500},
         {192, 96}},
        {"no flag: a smaller picture keeps its size",
         24,
         24,
         false,
         192,
         3,
         {192, 192},
         {100, 50},
         {100, 50}},
        {"no flag, no size: its own size",
         24,
         24,
         false,
         std::nullopt,
         2,
         {},
         {800, 600},
         {800, 600}},
        {"flag, no sides, no size: its own size",
         std::nullopt,
         std::nullopt,
         true,
         std::nullopt,
         2,
         {},
         {800, 600},
         {800, 600}},
        {"an unbounded side takes the thumbnail size",
         std::nullopt,
         30,
         true,
         72,
         1,
         {72, 30},
         {400, 100},
         {72, 18}},
        {"infinite and NaN sides are unbounded",
         infinity,
         nan,
         true,
         std::nullopt,
         2,
         {},
         {800, 600},
         {800, 600}},
        {"rounded up, at least 1", 0.2, 10.1, true, std::nullopt, 1, {1, 11}, {10, 10}, {1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Height goes first and width fourth; both are optional doubles, so swapping them would
        // still compile.
        const ContentImageDecodeSize bounds =
            contentImageDecodeSize(c.height, c.thumbnail, c.thumbnailSize, c.width, c.ratio);
        EXPECT_EQ(bounds.width, c.bounds.width);
        EXPECT_EQ(bounds.height, c.bounds.height);
        EXPECT_EQ(fittedDecodeSize(c.picture, bounds), c.decoded);
    }
}

} // namespace
} // namespace zv
