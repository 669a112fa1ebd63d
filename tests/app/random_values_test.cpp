#include "app/random_values.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace zv {
namespace {

RandomDouble fixed(double value) {
    return [value] { return value; };
}

TEST(RandomValuesTest, IntegersFallInTheRangeOrFailWithTheirMessage) {
    struct Case {
        qint64 minimum;
        qint64 maximum;
        double r;
        qint64 expected;
    };
    const Case ranges[] = {
        {3, 3, 0.7, 3},
        {0, 9, 0.0, 0},
        {0, 9, 0.999999, 9},
        {10, 20, 0.5, 15},
        {0, 999'999'999'999'999, 0.5, 500'000'000'000'000},
    };
    for (const Case &c : ranges) {
        SCOPED_TRACE(c.maximum);
        EXPECT_EQ(randomIntInRange(c.minimum, c.maximum, fixed(c.r)), c.expected);
    }

    const struct {
        qint64 minimum;
        qint64 maximum;
        const char *message;
    } failures[] = {
        {5, 4, "5 cannot be > 4"},
        {-1, 4, "|-1| is larger than the maximum supported 999999999999999"},
        {0, 1'000'000'000'000'000,
         "|1000000000000000| is larger than the maximum supported 999999999999999"},
    };
    for (const auto &c : failures) {
        SCOPED_TRACE(c.message);
        try {
            randomIntInRange(c.minimum, c.maximum, fixed(0.5));
            ADD_FAILURE() << "no failure";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_THROW(randomIntInRange(0, 9, fixed(1.0)), std::logic_error);
}

TEST(RandomValuesTest, StringsTakeTheirCodesFromTheRange) {
    EXPECT_EQ(randomString(3, U'a', U'z', fixed(0.0)), "aaa");
    // Codes beyond the basic plane come out as one character each.
    const QString emoji = randomString(2, U'\U0001F600', U'\U0001F600', fixed(0.3));
    EXPECT_EQ(emoji, QStringLiteral("😀😀"));
    const QString any = randomString(50, U'ก', U'ฮ');
    EXPECT_EQ(any.size(), 50);
    for (const QChar c : any) {
        EXPECT_TRUE(c >= QChar(u'ก') && c <= QChar(u'ฮ'));
    }
}

} // namespace
} // namespace zv
