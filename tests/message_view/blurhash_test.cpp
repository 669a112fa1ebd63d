/*
 * Checks decodeBlurhash(), the preview size worked out for a picture, and the image provider that
 * joins the two. The provider turns the requested size into a preview size and decodes the hash at
 * that size. A bad hash or an unusable size is reported as a null QImage, while the preview size
 * falls back to 32 by 32.
 */
#include "message_view/blurhash.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(BlurhashTest, DecodesValidHashesAndRefusesOthers) {
    struct Case {
        const char *hash;
        bool valid;
    };
    // The hash's first character fixes the number of components and so the length: 6 characters
    // for one component, 28 for the long hash. Cutting one off fails on length; the quote mark
    // keeps the length but is no base 83 digit.
    const Case cases[] = {
        {"LEHV6nWB2yk8pyo0adR*.7kCMdnj", true},   {"00TNoS", true}, // one component: a flat colour
        {"LEHV6nWB2yk8pyo0adR*.7kCMdn", false},                     // one character short
        {"LEHV6nWB2yk8pyo0adR*.7kCMdn\"", false}, {"", false},      {"ก0TI:j", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hash);
        // Read as UTF-8, the Thai letter counts as one character, so that hash has a valid length
        // of 6 and is refused for the letter alone.
        const QImage image = decodeBlurhash(QString::fromUtf8(c.hash), 32, 24);
        EXPECT_EQ(!image.isNull(), c.valid);
        if (c.valid) {
            EXPECT_EQ(image.size(), QSize(32, 24));
        }
    }
}

TEST(BlurhashTest, TheAverageColourFillsAOneComponentHash) {
    // "00TNoS": one component whose colour is 0xFF8000 (base 83 "TNoS").
    const QImage image = decodeBlurhash(QStringLiteral("00TNoS"), 4, 4);
    // Ends the test here, since the pixels of a null image cannot be read.
    ASSERT_FALSE(image.isNull());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(image.pixel(x, y), qRgb(0xFF, 0x80, 0x00));
        }
    }
    // The common default hash has detail: its corners differ.
    const QImage detailed = decodeBlurhash(QStringLiteral("LEHV6nWB2yk8pyo0adR*.7kCMdnj"), 8, 8);
    EXPECT_NE(detailed.pixel(0, 0), detailed.pixel(7, 7));
}

TEST(BlurhashTest, ZeroOrHugeSizesGiveNoPicture) {
    EXPECT_TRUE(decodeBlurhash(QStringLiteral("00TNoS"), 0, 4).isNull());
    EXPECT_TRUE(decodeBlurhash(QStringLiteral("00TNoS"), 4, -1).isNull());
    // At four bytes a pixel this would take only 1.6 MB, so a null result points to a size limit,
    // not to a lack of memory.
    EXPECT_TRUE(decodeBlurhash(QStringLiteral("00TNoS"), 100000, 4).isNull());
}

TEST(BlurhashTest, ThePreviewKeepsThePicturesRatioAtMost32Wide) {
    struct Case {
        const char *name;
        int width;
        int height;
        QSize preview;
    };
    // The longer side becomes 32 and the other follows the ratio: 1080 * 32 / 1920 = 18. For 10000
    // by 1 that gives 0.0032, which is raised to 1.
    const Case cases[] = {
        {"landscape", 1920, 1080, {32, 18}},
        {"portrait", 1080, 1920, {18, 32}},
        {"square", 500, 500, {32, 32}},
        {"no width", 0, 100, {32, 32}},
        {"no size", 0, 0, {32, 32}},
        {"negative height", 100, -3, {32, 32}},
        {"a thin strip keeps a row", 10000, 1, {32, 1}},
        {"a tall strip keeps a column", 1, 10000, {1, 32}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(blurhashPreviewSize(c.width, c.height), c.preview);
    }
}

TEST(BlurhashTest, TheProviderDecodesAtThePreviewSizeOfTheShownPicture) {
    BlurhashImageProvider provider;
    const QString hash = QStringLiteral("LEHV6nWB2yk8pyo0adR*.7kCMdnj");
    struct Case {
        const char *name;
        QSize requested;
        QSize decoded;
    };
    const Case cases[] = {{"wide tile", {320, 180}, {32, 18}},
                          {"no width", {0, 100}, {32, 32}},
                          {"nothing asked", {0, 0}, {32, 32}},
                          {"unset", {-1, -1}, {32, 32}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSize size;
        // The size is returned twice, in the image and through the pointer, and both must be the
        // decoded size, not the requested one.
        const QImage image = provider.requestImage(hash, &size, c.requested);
        EXPECT_EQ(image.size(), c.decoded);
        EXPECT_EQ(size, c.decoded);
    }
}

} // namespace
} // namespace zv
