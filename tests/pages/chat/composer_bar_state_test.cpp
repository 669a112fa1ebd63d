#include "pages/chat/composer_bar_state.h"
#include "pages/chat/composer_suggestions.h"
#include "services/app_setting.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/language_scope.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString grinning = QStringLiteral("😀");
// Its CLDR short names.
const QString thaiName = QStringLiteral("หน้ายิ้มยิงฟัน");
const QString englishName = QStringLiteral("grinning face");

class ComposerBarStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        store = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.ini"))));
    }
    void TearDown() override { await(store->flush()); }

    void setLocale(const QString &locale) {
        await(setSetting(AppSetting::emojiSuggestionLocale, locale, store.get()));
    }

    // The bar's list in the language, once it has read it.
    static bool waitFor(const ComposerBarState &bar, Language language) {
        return processEventsUntil([&] { return bar.emojiLanguage() == language && bar.emoji(); });
    }

    // The first emoji offered for the typed text, with its label.
    static std::pair<QString, QString> firstOffered(const ComposerBarState &bar,
                                                    const QString &typed) {
        SuggestionSources sources;
        sources.emoji = bar.emoji();
        const QList<ComposerSuggestion> found =
            composerSuggestions(typed, int(typed.size()), int(typed.size()), sources);
        if (found.isEmpty()) {
            return {};
        }
        return {found.first().emoji, found.first().label};
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
};

TEST_F(ComposerBarStateTest, EmojiAreNamedInTheSettingsLanguageElseTheApps) {
    struct Case {
        const char *name;
        Language app;
        const char *setting;
        Language expected;
    };
    const Case cases[] = {
        {"the Thai app", Language::thai, "", Language::thai},
        {"the English app", Language::english, "", Language::english},
        {"English set under the Thai app", Language::thai, "en", Language::english},
        {"Thai set under the English app", Language::english, "th_TH", Language::thai},
        {"a locale the app has no names for", Language::thai, "de", Language::english},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LanguageScope app(c.app);
        setLocale(QString::fromUtf8(c.setting));
        ComposerBarState bar(store.get());
        bar.init();
        ASSERT_TRUE(waitFor(bar, c.expected));
        const bool thai = c.expected == Language::thai;
        const QString name = thai ? thaiName : englishName;
        EXPECT_EQ(firstOffered(bar, QStringLiteral(":") + name.section(QLatin1Char(' '), 0, 0)),
                  std::make_pair(grinning, name));
        EXPECT_NE(firstOffered(bar, QStringLiteral(":") + (thai ? QStringLiteral("grinning")
                                                                : QStringLiteral("หน้ายิ้ม")))
                      .first,
                  grinning)
            << "the other language's names";
    }
}

TEST_F(ComposerBarStateTest, AChangedSettingOrAppLanguageRebuildsTheList) {
    const LanguageScope app(Language::english);
    setLocale(QString());
    ComposerBarState bar(store.get());
    int rebuilt = 0;
    QObject::connect(&bar, &ComposerBarState::emojiChanged, [&] { ++rebuilt; });
    bar.init();
    ASSERT_TRUE(waitFor(bar, Language::english));
    const int atStart = rebuilt;

    bar.checkSettings();
    EXPECT_EQ(rebuilt, atStart) << "nothing changed";
    setLocale(QStringLiteral("th"));
    bar.checkSettings();
    ASSERT_TRUE(waitFor(bar, Language::thai));
    EXPECT_EQ(rebuilt, atStart + 1);
    EXPECT_EQ(firstOffered(bar, QStringLiteral(":หน้ายิ้ม")).second, thaiName);

    setLocale(QString());
    bar.checkSettings();
    ASSERT_TRUE(waitFor(bar, Language::english)) << "back to the app's language";
    {
        const LanguageScope thai(Language::thai);
        ASSERT_TRUE(waitFor(bar, Language::thai)) << "the app's language changed";
    }
    ASSERT_TRUE(waitFor(bar, Language::english));
    EXPECT_EQ(rebuilt, atStart + 4);

    bar.dispose();
    bar.dispose();
    {
        const LanguageScope thai(Language::thai);
        setLocale(QStringLiteral("th"));
        bar.checkSettings();
        bar.dependenciesChanged();
    }
    EXPECT_EQ(rebuilt, atStart + 4) << "a disposed bar";
    EXPECT_EQ(bar.emojiLanguage(), Language::english);
}

} // namespace
} // namespace zv::testing
