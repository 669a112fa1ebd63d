#include "company/signin/thai_mobile_number.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(FormatThaiPhoneNumber, GroupsTenDigitsStartingWithZero) {
    struct Case {
        const char *input;
        const char *expected;
    };
    const Case cases[] = {
        {"+66 81 234 5678", "081-234-5678"},
        {"0812345678", "081-234-5678"},
        {"66812345678", "081-234-5678"},
        {"081-234-5678", "081-234-5678"},
        // Nine digits, or letters around too few digits: the text as it was given.
        {"081234567", "081234567"},
        {"abc 12", "abc 12"},
        {"", ""},
        {"+1 415 555 0100", "+1 415 555 0100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(formatThaiPhoneNumber(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
    }
}

} // namespace
} // namespace zv
