/*
 * Checks the recently used emoji and stickers kept for each account in a SettingsStore, the emoji
 * picker that opens on them, and the functions that merge image packs and arrange them in
 * sections. The store tests await each write before they read back. The picker saves a choice on
 * its own, so its test runs the event loop until a fresh RecentItemsStore can see it. The pack
 * tests need no store and work on values built by the pack helper.
 */
#include "pages/chat/company_packs.h"
#include "pages/chat/emoji_picker_controller.h"
#include "pages/chat/image_pack_picker.h"
#include "pages/chat/recent_items_store.h"
#include "services/settings_store.h"
#include "support/coro.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

const QString alice = QStringLiteral("@alice:localhost");

// Gives each test a settings file in a temporary directory of its own, so no recents carry over
// between tests.
class RecentItemsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
    }
    // Waits for outstanding writes while the store and its directory still exist.
    void TearDown() override { await(store->flush()); }

    // Declared before store so that it outlives it: members are destroyed in reverse order, and
    // the settings file lies in this directory.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
};

TEST_F(RecentItemsStoreTest, TheThirtyThirdEmojiDropsTheOldest) {
    RecentItemsStore recents(store.get(), alice);
    EXPECT_TRUE(recents.recentEmoji().isEmpty());
    // Adds 33 different characters, from "A" (0x41) to "a" (0x61), one more than the list keeps.
    for (int i = 0; i < 33; ++i) {
        await(recents.addRecentEmoji({QString(QChar(0x41 + i)), QStringLiteral("n"), false}));
    }
    const QList<EmojiRecord> shown = recents.recentEmoji();
    ASSERT_EQ(shown.size(), 32);
    // The list runs newest first: 0x61 leads, 0x42 is last, and 0x41 has been dropped.
    EXPECT_EQ(shown.first().emoji, QString(QChar(0x41 + 32)));
    EXPECT_EQ(shown.last().emoji, QString(QChar(0x41 + 1))) << "the first one went";
    // The stored list is cut as well, not just the one read back. Its key ends in the user id,
    // which keeps accounts apart.
    EXPECT_EQ(store->getStringList(QStringLiteral("composer_recent_emoji_") + alice)->size(), 32);

    // Choosing one again moves it to the front without a copy.
    await(recents.addRecentEmoji(shown.last()));
    // shown.last() was "B", 0x42, the oldest one kept.
    EXPECT_EQ(recents.recentEmoji().first().emoji, QString(QChar(0x42)));
    EXPECT_EQ(recents.recentEmoji().size(), 32);

    // Another account has recents of its own.
    EXPECT_TRUE(
        RecentItemsStore(store.get(), QStringLiteral("@bob:localhost")).recentEmoji().isEmpty());
}

// Storage compares more than the emoji text, so the same emoji under a name in another language is
// a second record. Removing such doubles is left to the code that shows the list.
TEST_F(RecentItemsStoreTest, SameEmojiUnderOtherNamesIsStoredTwice) {
    RecentItemsStore recents(store.get(), alice);
    await(recents.addRecentEmoji({QStringLiteral("😀"), QStringLiteral("grinning face"), false}));
    await(recents.addRecentEmoji({QStringLiteral("😀"), QStringLiteral("หน้ายิ้ม"), false}));
    EXPECT_EQ(recents.recentEmoji().size(), 2);

    // The shown list is keyed by the emoji text.
    const std::function<QString(const EmojiRecord &)> byText = [](const EmojiRecord &record) {
        return record.emoji;
    };
    const QList<EmojiRecord> shown = recents.recentEmoji();
    // Both records have the same key under byText, so putting one in front drops the other, and
    // two become one.
    EXPECT_EQ(prependRecent(shown.first(), shown, byText).size(), 1);
}

TEST_F(RecentItemsStoreTest, StickersByAddressAndBadItemsSkipped) {
    RecentItemsStore recents(store.get(), alice);
    // Writes raw entries past addRecentSticker: one is not JSON and one has no url. Reading has to
    // skip both instead of failing.
    await(store->setStringList(recents.stickersKey(), {QStringLiteral("not json"),
                                                       QStringLiteral("{\"body\":\"no url\"}")}));
    EXPECT_TRUE(recents.recentStickers().isEmpty());
    ImagePackImage cat = ImagePackImage::fromJson({{"url", "mxc://s/cat"}, {"body", "cat"}});
    await(recents.addRecentSticker(cat));
    // Same url with a new body: the url alone identifies a sticker, so the later record replaces
    // the earlier one.
    cat.body = QStringLiteral("kitty");
    await(recents.addRecentSticker(cat));
    const QList<ImagePackImage> stickers = recents.recentStickers();
    ASSERT_EQ(stickers.size(), 1);
    EXPECT_EQ(stickers.first().body, QStringLiteral("kitty"));
}

TEST_F(RecentItemsStoreTest, AReusedStickerMovesToTheFrontAndTheThirtyThirdDropsTheOldest) {
    RecentItemsStore recents(store.get(), alice);
    const auto sticker = [](int i) {
        return ImagePackImage::fromJson(
            {{"url", QStringLiteral("mxc://s/%1").arg(i)}, {"body", QString::number(i)}});
    };
    for (int i = 0; i < 3; ++i) {
        await(recents.addRecentSticker(sticker(i)));
    }
    // The order was 2, 1, 0; using 0 again makes it 0, 2, 1, which leaves 1 as the oldest.
    await(recents.addRecentSticker(sticker(0)));
    QList<ImagePackImage> shown = recents.recentStickers();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.first().url.toString(), QStringLiteral("mxc://s/0")) << "moved to the front";
    EXPECT_EQ(shown.last().url.toString(), QStringLiteral("mxc://s/1"));

    // Adds 30 to the three already there, which makes 33. Sticker 1 falls off the end, not 0,
    // because reuse counts as recent.
    for (int i = 3; i < 33; ++i) {
        await(recents.addRecentSticker(sticker(i)));
    }
    shown = recents.recentStickers();
    ASSERT_EQ(shown.size(), 32);
    EXPECT_EQ(shown.first().url.toString(), QStringLiteral("mxc://s/32"));
    EXPECT_EQ(shown.last().url.toString(), QStringLiteral("mxc://s/2"))
        << "the oldest, sticker 1, went";
}

TEST_F(RecentItemsStoreTest, ThePickerOpensOnSmileysWithoutRecents) {
    EmojiPickerController picker(store.get(), alice);
    EXPECT_EQ(picker.selectedCategory(), int(EmojiCategory::smileysAndPeople));
    // The recents can be chosen even while they are empty; the picker then shows a hint in place
    // of emoji.
    picker.selectCategory(int(EmojiCategory::recent));
    EXPECT_TRUE(picker.showsRecentHint());

    // The skin-tone row starts with the unmodified emoji, also for a toned target.
    picker.openSkinTones(QStringLiteral("👍🏾"), true);
    // The plain emoji and the five skin tones. The tone of the target is taken off first, or the
    // row would begin with a toned emoji.
    ASSERT_EQ(picker.skinToneChoices().size(), 6);
    EXPECT_EQ(picker.skinToneChoices().first(), QStringLiteral("👍"));
    EXPECT_EQ(picker.skinToneChoices().at(1), QStringLiteral("👍🏻"));
    // With false the call is ignored, so the row opened before stays as it was and is not closed.
    picker.openSkinTones(QStringLiteral("❤️"), false);
    EXPECT_EQ(picker.skinToneTarget(), QStringLiteral("👍🏾")) << "no row for an emoji without";

    QStringList chosen;
    QObject::connect(&picker, &EmojiPickerController::emojiSelected,
                     [&](const QString &emoji) { chosen.append(emoji); });
    // One choice does several things before the call returns: it emits the emoji with its tone,
    // closes the skin-tone row, and puts the emoji in the recents on show. Saving it finishes
    // later.
    picker.selectEmoji(QStringLiteral("👍🏽"), QStringLiteral("thumbs up"), true);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("👍🏽")});
    EXPECT_FALSE(picker.showsRecentHint());
    EXPECT_TRUE(picker.skinToneTarget().isEmpty());
    ASSERT_EQ(picker.shownSections().size(), 1);
    EXPECT_EQ(picker.shownSections().first().emoji.first().emoji, QStringLiteral("👍🏽"));

    // The next picker finds it stored and opens on the recents.
    EXPECT_TRUE(testing::processEventsUntil(
        [&] { return !RecentItemsStore(store.get(), alice).recentEmoji().isEmpty(); }));
    // A picker settles its opening category when it is created, so this one has to come after the
    // wait above.
    EmojiPickerController next(store.get(), alice);
    EXPECT_EQ(next.selectedCategory(), int(EmojiCategory::recent));
}

// Builds a pack from a map of shortcode to image url. The images get no body, so a test that
// searches by body sets one itself.
ImagePack pack(const QString &displayName, const QMap<QString, QString> &images) {
    ImagePack result;
    result.pack.displayName = displayName;
    for (auto it = images.begin(); it != images.end(); ++it) {
        result.images.insert(it.key(), ImagePackImage::fromJson({{"url", it.value()}}));
    }
    return result;
}

TEST(CompanyPacks, ClashingNamesAndDuplicateImages) {
    const ImagePackList own{{"cats", pack("Cats", {{"a", "mxc://s/1"}, {"b", "mxc://s/2"}})},
                            {"cats-company", pack("Old", {{"c", "mxc://s/3"}})}};
    // Images are compared by url, not by shortcode. "cats" loses "a", whose url is already owned,
    // and keeps "z". "dupes" has nothing but owned urls, so the whole pack is left out.
    const ImagePackList company{
        {"cats", pack("Company cats", {{"a", "mxc://s/1"}, {"z", "mxc://s/9"}})},
        {"dupes", pack("Dupes", {{"x", "mxc://s/2"}, {"y", "mxc://s/3"}})},
        {"dogs", pack("Dogs", {{"d", "mxc://s/4"}})},
    };
    const ImagePackList merged = mergeCompanyPacks(own, company);
    QStringList names;
    for (const auto &[name, kept] : merged) {
        names.append(name);
    }
    // Own packs come first and keep their names. The company's "cats" gets "-company" added until
    // the name is free, and since "cats-company" is taken too, it is added twice.
    EXPECT_EQ(names, (QStringList{"cats", "cats-company", "cats-company-company", "dogs"}));
    const ImagePack &clashing = merged[2].second;
    EXPECT_EQ(clashing.images.keys(), QStringList{"z"}) << "only the new image";
    EXPECT_EQ(clashing.pack.displayName, QStringLiteral("Company cats"));
    EXPECT_EQ(mergeCompanyPacks({}, {}).size(), 0);
}

// The arguments after the packs are the recents, whether to show them, the chosen pack if any, and
// the search text.
TEST(ImagePackSections, TabsSearchAndRecents) {
    ImagePack cats = pack("Cats", {{"purr", "mxc://s/1"}, {"hiss", "mxc://s/2"}});
    // Only this body contains "happy", so a search for that word can match in no other way.
    cats.images["purr"].body = QStringLiteral("happy cat");
    // Covers the three ways to a title: a display name is used as it is, the display name "user"
    // becomes the translated stickers title, and a pack without one shows its own name, "plain".
    const ImagePackList packs{{"cats", cats},
                              {"mine", pack("user", {{"wave", "mxc://s/3"}})},
                              {"plain", pack({}, {{"ok", "mxc://s/4"}})}};
    // Turns each section into "title:count", so one comparison covers order, titles and sizes.
    const auto titles = [](const QList<ImagePackSection> &sections) {
        QStringList shown;
        for (const ImagePackSection &section : sections) {
            shown.append(section.title + ':' + QString::number(section.images.size()));
        }
        return shown;
    };
    EXPECT_EQ(titles(imagePackSections(packs, {}, false, std::nullopt, {})),
              (QStringList{"Cats:2", qtTrId("emojiPanelStickers") + ":1", "plain:1"}));
    EXPECT_EQ(titles(imagePackSections(packs, {}, false, QStringLiteral("mine"), {})),
              QStringList{qtTrId("emojiPanelStickers") + ":1"});
    // A search looks in every pack, by title, shortcode and body.
    EXPECT_EQ(titles(imagePackSections(packs, {}, false, QStringLiteral("mine"), " CATS ")),
              QStringList{"Cats:2"});
    EXPECT_EQ(titles(imagePackSections(packs, {}, false, std::nullopt, "happy")),
              QStringList{"Cats:1"});
    EXPECT_TRUE(imagePackSections(packs, {}, false, std::nullopt, "zebra").isEmpty());
    // Recents whose pack is gone are not shown.
    const QList<ImagePackImage> recents{ImagePackImage::fromJson({{"url", "mxc://s/gone"}}),
                                        ImagePackImage::fromJson({{"url", "mxc://s/3"}})};
    // The recents are looked up in the packs by url: "gone" is in none of them, while url 3
    // belongs to "mine", so one image is left.
    const QList<ImagePackSection> recent =
        imagePackSections(packs, recents, true, std::nullopt, {});
    ASSERT_EQ(recent.size(), 1);
    ASSERT_EQ(recent.first().images.size(), 1);
    EXPECT_EQ(recent.first().images.first().image.url.toString(), QStringLiteral("mxc://s/3"));
}

} // namespace
} // namespace zv
