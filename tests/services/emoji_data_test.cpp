#include "services/emoji_data.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

const EmojiRecord *find(const QList<EmojiSection> &sections, const QString &emoji) {
    for (const EmojiSection &section : sections) {
        for (const EmojiRecord &record : section.emoji) {
            if (record.emoji == emoji) {
                return &record;
            }
        }
    }
    return nullptr;
}

TEST(EmojiData, CategoriesFromTheUnicodeList) {
    const QList<EmojiSection> &data = emojiCategories();
    ASSERT_EQ(data.size(), emojiCategoryCount - 1);
    EXPECT_EQ(data.first().category, EmojiCategory::smileysAndPeople);
    EXPECT_EQ(data.last().category, EmojiCategory::flags);
    for (const EmojiSection &section : data) {
        EXPECT_GT(section.emoji.size(), 50) << emojiCategoryLabel(section.category).toStdString();
    }
    const EmojiRecord *thumbsUp = find(data, QStringLiteral("👍"));
    ASSERT_TRUE(thumbsUp);
    EXPECT_TRUE(thumbsUp->hasSkinTone);
    EXPECT_TRUE(thumbsUp->name.contains(QStringLiteral("thumbs up")));
    const EmojiRecord *heart = find(data, QStringLiteral("❤\uFE0F"));
    ASSERT_TRUE(heart);
    EXPECT_FALSE(heart->hasSkinTone);
    EXPECT_FALSE(find(data, QStringLiteral("👍🏽"))) << "toned forms come from the row";
}

TEST(EmojiData, ThaiAndEnglishSearchAcrossCategories) {
    const QList<EmojiSection> &data = emojiCategories();
    for (const QString &query : {QStringLiteral("ยิ้ม"), QStringLiteral(" Smile ")}) {
        SCOPED_TRACE(query.toStdString());
        const QList<EmojiSection> found = emojiSections(data, EmojiCategory::flags, {}, query);
        ASSERT_FALSE(found.isEmpty());
        EXPECT_EQ(found.first().category, EmojiCategory::smileysAndPeople)
            << "found outside the selected tab";
        for (const EmojiSection &section : found) {
            EXPECT_NE(section.category, EmojiCategory::recent);
        }
    }
    // Cat faces are smileys, cats are animals: one section each.
    const QList<EmojiSection> cats = emojiSections(data, EmojiCategory::recent, {}, "cat");
    ASSERT_GE(cats.size(), 2);
    EXPECT_EQ(cats[0].category, EmojiCategory::smileysAndPeople);
    EXPECT_EQ(cats[1].category, EmojiCategory::animalsAndNature);
    EXPECT_TRUE(emojiSections(data, EmojiCategory::smileysAndPeople, {}, "zzzqqq").isEmpty());
}

TEST(EmojiData, NoQueryShowsTheSelectedCategory) {
    const QList<EmojiSection> &data = emojiCategories();
    const QList<EmojiRecord> recents{{QStringLiteral("🔥"), QStringLiteral("fire"), false}};
    const QList<EmojiSection> recent = emojiSections(data, EmojiCategory::recent, recents, {});
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent.first().emoji, recents);
    const QList<EmojiSection> food = emojiSections(data, EmojiCategory::foodAndDrink, recents, {});
    ASSERT_EQ(food.size(), 1);
    EXPECT_EQ(food.first().category, EmojiCategory::foodAndDrink);
}

TEST(EmojiData, SkinTones) {
    EXPECT_EQ(withSkinTone(QStringLiteral("👍"), QStringLiteral("🏽")),
              QStringLiteral("👍🏽"));
    EXPECT_EQ(withSkinTone(QStringLiteral("👍🏿"), QStringLiteral("🏻")),
              QStringLiteral("👍🏻"));
    EXPECT_EQ(withoutSkinTone(QStringLiteral("👍🏽")), QStringLiteral("👍"));
    // A selector after the first character gives way to the modifier.
    EXPECT_EQ(withSkinTone(QStringLiteral("☝\uFE0F"), QStringLiteral("🏼")),
              QStringLiteral("☝🏼"));
}

} // namespace
} // namespace zv
