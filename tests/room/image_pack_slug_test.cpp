/*
 * Checks that imagePackSlug turns a pack's display name into lower-case words joined by dashes,
 * comparing whole results.
 */
#include "room/image_pack_slug.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(ImagePackSlugTest, NamesBecomeLowerCaseAsciiWordsJoinedByDashes) {
    struct Case {
        const char *name;
        QString input;
        QString expected;
    };
    // Letters may grow: "Straße" becomes "strasse". "&" becomes a word of its own, while "@" is
    // spelled out in place, so "@home" gives "athome".
    const Case cases[] = {
        {"words", "My Pack", "my-pack"},
        {"diacritics and runs of blanks", "  Café  Crème ", "cafe-creme"},
        {"ligatures", "Straße Æsir", "strasse-aesir"},
        {"at and ampersand", "Tom & Jerry @home", "tom-and-jerry-athome"},
        {"punctuation", "Room! (2024)", "room-2024"},
        {"dashes and underscores stay", "a-b_c", "a-b_c"},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imagePackSlug(c.input), c.expected);
    }
}

} // namespace
} // namespace zv
