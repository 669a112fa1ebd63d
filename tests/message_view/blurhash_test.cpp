#include "message_view/blurhash.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(BlurhashTest, DecodesValidHashesAndRefusesOthers) {
    struct Case {
        const char *hash;
        bool valid;
    };
    const Case cases[] = {
        {"LEHV6nWB2yk8pyo0adR*.7kCMdnj", true},   {"00TNoS", true}, // one component: a flat colour
        {"LEHV6nWB2yk8pyo0adR*.7kCMdn", false},                     // one character short
        {"LEHV6nWB2yk8pyo0adR*.7kCMdn\"", false}, {"", false},      {"ก0TI:j", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hash);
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
    EXPECT_TRUE(decodeBlurhash(QStringLiteral("00TNoS"), 100000, 4).isNull());
}

} // namespace
} // namespace zv
