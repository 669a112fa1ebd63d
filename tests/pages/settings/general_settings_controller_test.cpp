/*
 * Checks how GeneralSettingsController reads, shows and stores text size, wallpaper, send key and
 * theme mode. The page works on a settings store and on an AppSettingsBuilder that holds the
 * values the rest of the app displays, so tests look at the page, the builder and the store
 * separately. Methods ending in Task are awaited until their write is over, while the plain
 * setters return at once. A null store stands for one that isn't open yet and makes writes fail.
 */
#include "app/app_colors.h"
#include "app/app_settings_builder.h"
#include "pages/settings/general_settings_controller.h"
#include "services/app_setting.h"
#include "support/coro.h"
#include "support/language_scope.h"
#include "support/signal_recorder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

class GeneralSettingsControllerTest : public ::testing::Test {
protected:
    // Each test starts with a new directory and so with no stored settings, which is why the
    // defaults can be checked without writing them first.
    void SetUp() override {
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        settings = std::make_unique<AppSettingsBuilder>(store.get());
    }

    // The page gets raw pointers to the fixture's store and builder and must be gone before they
    // are. `macOS` is passed in, so both variants can be tested on any platform.
    std::unique_ptr<GeneralSettingsController> openPage(bool macOS = false) {
        return std::make_unique<GeneralSettingsController>(store.get(), settings.get(), macOS);
    }

    // Members are destroyed in reverse order: the builder goes before the store it points to, and
    // the store before the directory with its file.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<AppSettingsBuilder> settings;
};

TEST_F(GeneralSettingsControllerTest, TheSliderOpensAtTheStoredSizeClamped) {
    struct Case {
        double factor;
        double size;
    };
    // The size is 16 times the factor, held between 12 and 22: 0.5 gives 8 and is raised to 12,
    // 1.5 gives 24 and is lowered to 22, 1.125 gives 18.
    for (const Case &c : {Case{0.5, 12}, Case{1.5, 22}, Case{1.0, 16}, Case{1.125, 18}}) {
        SCOPED_TRACE(c.factor);
        await(setSetting(AppSetting::fontSizeFactor, c.factor, store.get()));
        EXPECT_EQ(openPage()->textSize(), c.size);
    }
}

TEST_F(GeneralSettingsControllerTest, MovingFollowsAtOnceAndReleasingStores) {
    const auto page = openPage();
    // A move rounds the shown size, 17.6 to 18, but leaves the stored factor at its default of
    // 1.0.
    page->setTextSize(17.6);
    EXPECT_EQ(page->textSizeShown(), 18);
    EXPECT_EQ(getSetting<double>(AppSetting::fontSizeFactor, store.get()), 1.0);
    await(page->storeTextSizeTask(18));
    // 18 / 16 = 1.125 has an exact binary form, so comparing the doubles for equality works.
    EXPECT_EQ(getSetting<double>(AppSetting::fontSizeFactor, store.get()), 1.125);
    EXPECT_EQ(page->textSize(), 18);
}

TEST_F(GeneralSettingsControllerTest, AFailedWritePutsTheStoredValueBackAndSaysWhy) {
    // Before the settings store is open, nothing can be stored.
    GeneralSettingsController page(nullptr, settings.get(), false);
    const auto messages = testing::recordSignal(&page, &GeneralSettingsController::messageShown);
    await(page.storeTextSizeTask(20));
    EXPECT_EQ(page.textSize(), 16);
    await(page.setWallpaperTask(QStringLiteral("green")));
    EXPECT_EQ(page.wallpaper(), QStringLiteral("pattern"));
    // One message for each of the two failed writes.
    ASSERT_EQ(messages->size(), 2);
    EXPECT_FALSE(messages->at(0).at(0).toString().isEmpty());
    EXPECT_EQ(messages->at(0).at(1).toInt(), 4000);
}

TEST_F(GeneralSettingsControllerTest, AChosenWallpaperShowsBehindTheChatsBeforeItsWriteEnds) {
    const auto page = openPage();
    const auto shown =
        testing::recordSignal(settings.get(), &AppSettingsBuilder::chatWallpaperChanged);
    EXPECT_EQ(settings->chatWallpaper(), QStringLiteral("pattern"));
    EXPECT_TRUE(settings->chatWallpaperColors().isEmpty());

    page->setWallpaper(QStringLiteral("blue"));
    // Nothing has run the event loop: the write is still on its way.
    EXPECT_EQ(settings->chatWallpaper(), QStringLiteral("blue"));
    // A single change notice, sent within the setter, is enough for the chats to follow.
    EXPECT_EQ(shown->size(), 1);
    const bool dark = settings->isDark();
    EXPECT_EQ(settings->chatWallpaperColors(),
              chatWallpaperColors(ChatWallpaperStyle::blue, settings->appColors(), dark,
                                  primaryColor(dark, settings->wideLayout())));
    // Waits for the pending write, so that the store can be read below.
    await(store->flush());
    EXPECT_EQ(getSetting<QString>(AppSetting::chatWallpaper, store.get()), QStringLiteral("blue"));

    // A stored name in another case is no name of a wallpaper.
    await(setSetting(AppSetting::chatWallpaper, QStringLiteral("Blue"), store.get()));
    // A second builder on the same store plays the part of a restart: it takes its wallpaper from
    // what was stored.
    AppSettingsBuilder restarted(store.get());
    EXPECT_EQ(restarted.chatWallpaper(), QStringLiteral("pattern"));
    EXPECT_EQ(chatWallpaperStyleFromName(QStringLiteral("Blue")), ChatWallpaperStyle::pattern);
}

TEST_F(GeneralSettingsControllerTest, AFailedWallpaperWriteShowsTheStoredOneBehindTheChatsAgain) {
    GeneralSettingsController page(nullptr, settings.get(), false);
    await(page.setWallpaperTask(QStringLiteral("green")));
    // Looks at the builder and not at the page, because the choice is shown there before the write
    // and has to be taken back when the write fails.
    EXPECT_EQ(settings->chatWallpaper(), QStringLiteral("pattern"));
}

TEST_F(GeneralSettingsControllerTest, AnUnknownWallpaperSelectsThePattern) {
    await(setSetting(AppSetting::chatWallpaper, QStringLiteral("sunset"), store.get()));
    const auto page = openPage();
    EXPECT_EQ(page->wallpaper(), QStringLiteral("pattern"));
    const QList<WallpaperTile> tiles = page->wallpaperTiles();
    ASSERT_EQ(tiles.size(), 6);
    EXPECT_TRUE(tiles.first().selected);
    await(page->setWallpaperTask(QStringLiteral("blue")));
    // The tiles are fetched anew, since the list above is a copy from before the choice. Blue is
    // the fourth tile, index 3.
    EXPECT_TRUE(page->wallpaperTiles().at(3).selected);
    EXPECT_EQ(getSetting<QString>(AppSetting::chatWallpaper, store.get()), QStringLiteral("blue"));
}

TEST_F(GeneralSettingsControllerTest, TilesAreLabelledByNameOrPosition) {
    const testing::LanguageScope english(Language::english);
    QStringList labels;
    for (const WallpaperTile &tile : openPage()->wallpaperTiles()) {
        labels.append(tile.label);
    }
    // Positions count from 1 over all tiles, named ones included, so the tile after "Dark" is
    // number 4 and not 2.
    EXPECT_EQ(labels, (QStringList{"Chat wallpaper 1", "Light", "Dark", "Chat wallpaper 4",
                                   "Chat wallpaper 5", "Chat wallpaper 6"}));
}

TEST_F(GeneralSettingsControllerTest, TheDarkBlueGradientRunsFromTheBaseToTheMixedAccent) {
    const AppColors dark = AppColors::forTheme(true, true);
    const QColor primary = primaryColor(true, true);
    const QList<QColor> colors = chatWallpaperColors(ChatWallpaperStyle::blue, dark, true, primary);
    ASSERT_EQ(colors.size(), 3);
    EXPECT_EQ(colors.first(), QColor(0x0E1621));
    // Each channel goes 8% of the way from the base to the accent. From 14 to 100, for example, it
    // is 14 + 86 * 0.08 = 20.88, rounded to 21.
    const auto mixed = [](int from, int to) { return qRound(from + (to - from) * 0.08); };
    EXPECT_EQ(colors.last().red(), mixed(0x0E, dark.accent.red()));
    EXPECT_EQ(colors.last().green(), mixed(0x16, dark.accent.green()));
    EXPECT_EQ(colors.last().blue(), mixed(0x21, dark.accent.blue()));
    // Light keeps its one fixed colour in the dark theme too, and the pattern gives no colours at
    // all.
    EXPECT_EQ(chatWallpaperColors(ChatWallpaperStyle::light, dark, true, primary),
              QList<QColor>{QColor(0xF5F5F5)});
    EXPECT_TRUE(chatWallpaperColors(ChatWallpaperStyle::pattern, dark, true, primary).isEmpty());
}

TEST_F(GeneralSettingsControllerTest, ANewInstallationSendsWithEnter) {
    const testing::LanguageScope english(Language::english);
    const auto page = openPage();
    EXPECT_TRUE(page->sendOnEnter());
    EXPECT_EQ(page->modifierSendTitle(), QStringLiteral("Send with Ctrl + Enter"));
    // The platform flag changes the name of the modifier key in the title.
    EXPECT_EQ(openPage(true)->modifierSendTitle(), QStringLiteral("Send with ⌘ + Enter"));
    await(page->setSendOnEnterTask(false));
    EXPECT_FALSE(page->sendOnEnter());
    EXPECT_FALSE(getSetting<bool>(AppSetting::sendOnEnter, store.get()));
}

TEST_F(GeneralSettingsControllerTest, AnUnknownThemeModeChecksSystem) {
    await(store->setString(AppSettingsBuilder::themeModeKey, QStringLiteral("purple")));
    // The builder from SetUp was made before "purple" was stored, so a new one is needed to read
    // it. It is replaced before a page is opened, as a page would keep pointing to the old one.
    settings = std::make_unique<AppSettingsBuilder>(store.get());
    EXPECT_EQ(openPage()->themeMode(), QStringLiteral("system"));
    const auto page = openPage();
    page->setThemeMode(QStringLiteral("dark"));
    // The setter gives nothing to await, so the event loop is run until the page shows the new
    // mode.
    ASSERT_TRUE(testing::processEventsUntil([&] { return page->themeMode() == "dark"; }));
    EXPECT_EQ(store->getString(AppSettingsBuilder::themeModeKey), QStringLiteral("dark"));
}

} // namespace
} // namespace zv
