#include "app/app_settings_builder.h"
#include "app/theme.h"
#include "support/coro.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

class AppSettingsBuilderTest : public ::testing::Test {
protected:
    std::unique_ptr<SettingsStore> openWith(const QByteArray &json) {
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QFile::remove(path);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        file.close();
        return await(SettingsStore::open(path));
    }

    QTemporaryDir dir;
};

TEST_F(AppSettingsBuilderTest, ThemeModeAndLanguageComeFromTheStore) {
    struct Case {
        const char *name;
        QByteArray stored;
        bool systemDark;
        const char *themeMode;
        bool dark;
        const char *strings;
    };
    const Case cases[] = {
        {"fresh installation", "", false, "system", false, "th"},
        {"fresh installation on a dark system", "", true, "system", true, "th"},
        {"dark mode", R"({"theme_mode": {"text": "dark"}})", false, "dark", true, "th"},
        {"light mode", R"({"theme_mode": {"text": "light"}})", true, "light", false, "th"},
        {"unknown mode follows the system", R"({"theme_mode": {"text": "sepia"}})", true, "system",
         true, "th"},
        {"english", R"({"app_locale": {"text": "en"}})", false, "system", false, "en"},
        {"empty locale", R"({"app_locale": {"text": ""}})", false, "system", false, "th"},
        {"unsupported language resolves to thai", R"({"app_locale": {"text": "de"}})", false,
         "system", false, "th"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = openWith(c.stored);
        AppSettingsBuilder builder(store.get());
        builder.setSystemPrefersDark([&] { return c.systemDark; });
        EXPECT_EQ(builder.themeModeText(), QString::fromLatin1(c.themeMode));
        EXPECT_EQ(builder.isDark(), c.dark);
        EXPECT_EQ(builder.localeName(), QString::fromLatin1(c.strings));
        EXPECT_EQ(qtTrId("cancel"),
                  QString::fromUtf8(c.strings == std::string_view("th") ? "ยกเลิก" : "Cancel"));
    }
    auto store = openWith(R"({"app_locale": {"text": "de"}})");
    AppSettingsBuilder builder(store.get());
    ASSERT_TRUE(builder.appLocale());
    EXPECT_EQ(builder.appLocale()->language(), QLocale::German);
}

TEST_F(AppSettingsBuilderTest, SystemLocaleIsFollowedWhenChosen) {
    auto store = openWith(R"({"app_locale": {"text": "system"}})");
    AppSettingsBuilder builder(store.get());
    EXPECT_FALSE(builder.appLocale());
    EXPECT_EQ(builder.effectiveLocale(), QLocale::system());
}

TEST_F(AppSettingsBuilderTest, ChangesAreStoredAndShown) {
    auto store = openWith("");
    AppSettingsBuilder builder(store.get());
    int themeChanges = 0;
    int localeChanges = 0;
    QObject::connect(&builder, &AppSettingsBuilder::themeChanged, [&] { ++themeChanges; });
    QObject::connect(&builder, &AppSettingsBuilder::localeChanged, [&] { ++localeChanges; });

    await(builder.setThemeMode(ThemeMode::dark));
    EXPECT_EQ(store->getString("theme_mode"), QStringLiteral("dark"));
    EXPECT_TRUE(builder.isDark());
    EXPECT_EQ(themeChanges, 1);

    await(builder.setAppLocale(QLocale(QLocale::English)));
    EXPECT_EQ(store->getString("app_locale"), QStringLiteral("en"));
    EXPECT_EQ(qtTrId("tryAgain"), QStringLiteral("Try again"));

    await(builder.setAppLocale(QLocale(QStringLiteral("iw"))));
    EXPECT_EQ(store->getString("app_locale"), QStringLiteral("he"));

    await(builder.setAppLocale(std::nullopt));
    EXPECT_EQ(store->getString("app_locale"), QStringLiteral("system"));
    EXPECT_EQ(localeChanges, 3);
}

TEST_F(AppSettingsBuilderTest, NarrowWindowsUseTheNarrowColours) {
    auto store = openWith(R"({"theme_mode": {"text": "light"}})");
    AppSettingsBuilder builder(store.get());
    // What the views read.
    Theme theme;
    theme.setSettings(&builder);
    int themeChanges = 0;
    QObject::connect(&theme, &Theme::changed, [&] { ++themeChanges; });
    builder.setWindowWidth(1100);
    EXPECT_EQ(builder.appColors().background, QColor(0xF2, 0xF3, 0xF7));
    EXPECT_EQ(theme.background(), QColor(0xF2, 0xF3, 0xF7));
    EXPECT_EQ(theme.primary(), QColor(0x2B, 0x63, 0xE6));
    EXPECT_TRUE(theme.wide());
    builder.setWindowWidth(840);
    EXPECT_FALSE(builder.wideLayout());
    EXPECT_EQ(builder.appColors().background, QColor(0xF2, 0xF2, 0xF7));
    EXPECT_EQ(builder.appColors().textPrimary, QColor(Qt::black));
    EXPECT_FALSE(theme.wide());
    EXPECT_EQ(theme.background(), QColor(0xF2, 0xF2, 0xF7));
    EXPECT_EQ(theme.textPrimary(), QColor(Qt::black));
    EXPECT_EQ(theme.primary(), QColor(0x00, 0x88, 0xFF));
    EXPECT_EQ(themeChanges, 1);

    // A theme change reaches the views too.
    await(builder.setThemeMode(ThemeMode::dark));
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(theme.background(), AppColors::forTheme(true, false).background);
    EXPECT_EQ(themeChanges, 2);
}

TEST(AppColorsTest, NarrowDarkChangesOnlyItsFourColours) {
    const AppColors wide = AppColors::forTheme(true, true);
    AppColors narrow = AppColors::forTheme(true, false);
    EXPECT_EQ(wide, AppColors::dark());
    EXPECT_EQ(narrow.error, QColor(0xFF, 0x69, 0x61));
    EXPECT_EQ(narrow.divider, QColor(0x33, 0x40, 0x4D));
    EXPECT_EQ(narrow.inputFill, QColor(0x2F, 0x3D, 0x4C));
    EXPECT_EQ(narrow.textSecondary, QColor(0x9B, 0xA9, 0xB8));
    narrow.error = wide.error;
    narrow.divider = wide.divider;
    narrow.inputFill = wide.inputFill;
    narrow.textSecondary = wide.textSecondary;
    EXPECT_EQ(narrow, wide);
    EXPECT_EQ(AppColors::light().bubbleShadow, QColor::fromRgba(0x140F3012));
}

// WCAG's relative luminance of a colour.
double luminance(const QColor &color) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// Others' bubbles stand out from the chat's background in every theme and layout.
TEST(AppColorsTest, OthersBubblesStandOutFromTheBackground) {
    for (const bool dark : {false, true}) {
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "dark " << dark << ", wide " << wide);
            const AppColors colors = AppColors::forTheme(dark, wide);
            const double bubble = luminance(colors.otherBubble);
            const double background = luminance(colors.background);
            const double contrast =
                (std::max(bubble, background) + 0.05) / (std::min(bubble, background) + 0.05);
            EXPECT_GE(contrast, 1.1) << colors.otherBubble.name().toStdString() << " on "
                                     << colors.background.name().toStdString();
        }
    }
}

// The open chat's row in the chat list is filled with the strong accent: its onAccent texts
// and badge stand out from that fill, and the badge's accent digits from the badge, in both
// brightnesses.
TEST(AppColorsTest, TheOpenChatsRowAndItsBadgeReadOnTheSelection) {
    const auto contrast = [](const QColor &a, const QColor &b) {
        const double first = luminance(a);
        const double second = luminance(b);
        return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const AppColors colors = AppColors::forTheme(dark, true);
        EXPECT_GE(contrast(colors.onAccent, colors.accentStrong), 4.5);
        EXPECT_GE(contrast(colors.accent, colors.onAccent), 3.0);
    }
}

} // namespace
} // namespace zv
