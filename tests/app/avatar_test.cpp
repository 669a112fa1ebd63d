#include "app/avatar.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(AvatarTest, InitialsOfNames) {
    struct Case {
        const char *name;
        std::optional<QString> displayName;
        QString initials;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "@"},
        {"empty", QString(), "@"},
        {"spaces", QStringLiteral("   "), "@"},
        {"one word", QStringLiteral("alpha"), "A"},
        {"two words", QStringLiteral("alpha beta"), "AB"},
        {"three words", QStringLiteral("alpha beta gamma"), "AG"},
        {"emoji removed", QStringLiteral("😀 beta"), "B"},
        {"only emoji", QStringLiteral("😀😀"), "😀"},
        {"punctuation", QStringLiteral("(dr.) jane-doe"), "DJ"},
        {"Thai consonant first", QStringLiteral("สมชาย"), "ส"},
        {"Thai leading vowel", QStringLiteral("เกียรติ"), "ก"},
        {"Thai leading vowel ไ", QStringLiteral("ไพโรจน์ ศรี"), "พ"},
        {"Thai two words", QStringLiteral("สมชาย ใจดี"), "ส"},
        {"Thai with a mark on the consonant", QStringLiteral("ปิยะ"), "ป"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Avatar::initialsOf(c.displayName), c.initials);
    }
}

TEST(AvatarTest, NameColoursFollowTheNameHash) {
    EXPECT_EQ(avatarNameHash(QString()), 0x811c9dc5u);
    const auto emptyPair = avatarColorsFor(std::nullopt);
    EXPECT_EQ(emptyPair.first, QColor(QStringLiteral("#82B1FF")));
    EXPECT_EQ(emptyPair.second, QColor(QStringLiteral("#665FFF")));
    EXPECT_EQ(avatarColorsFor(QStringLiteral("   ")), emptyPair);
    // "a": (0x811c9dc5 ^ 0x61) * 16777619 mod 2^32 = 0xe40c292c; % 7 = 5.
    EXPECT_EQ(avatarNameHash(QStringLiteral("a")), 0xe40c292cu);
    EXPECT_EQ(avatarColorsFor(QStringLiteral("  a ")).first, QColor(QStringLiteral("#72D5FD")));
    // A surrogate pair counts as one code point.
    const char32_t emoji = 0x1F600;
    quint32 expected = (0x811c9dc5u ^ quint32(emoji)) * 16777619u;
    EXPECT_EQ(avatarNameHash(QString::fromUcs4(&emoji, 1)), expected);
}

} // namespace
} // namespace zv
