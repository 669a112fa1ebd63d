#include "app/app_strings.h"
#include "services/l10n.h"

#include <QSet>

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(L10nTest, EveryKeyHasItsOwnThaiAndEnglishText) {
    QSet<QString> names;
    for (L10nKey key : allL10nKeys()) {
        const QString name = l10nKeyName(key);
        SCOPED_TRACE(qPrintable(name));
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(names.contains(name));
        names.insert(name);
        EXPECT_EQ(l10nKeyFromName(name), key);
        EXPECT_FALSE(L10nTh::instance().text(key).isEmpty());
        EXPECT_FALSE(L10nEn::instance().text(key).isEmpty());
        EXPECT_NE(L10nTh::instance().text(key), L10nEn::instance().text(key));
    }
}

TEST(L10nTest, TextsAndTheirValues) {
    const L10n &th = L10nTh::instance();
    const L10n &en = L10nEn::instance();
    EXPECT_EQ(th.cancel(), QStringLiteral("ยกเลิก"));
    EXPECT_EQ(en.cancel(), QStringLiteral("Cancel"));
    EXPECT_EQ(th.localeName(), QStringLiteral("th"));
    EXPECT_EQ(en.localeName(), QStringLiteral("en"));
    EXPECT_EQ(en.text(L10nKey::startupErrorTitle), QStringLiteral("The app could not start"));
    EXPECT_EQ(th.text(L10nKey::startupErrorTitle), QStringLiteral("เปิดแอปไม่สำเร็จ"));
    // A value is put in as it is, even when it looks like a placeholder.
    EXPECT_EQ(en.text(L10nKey::initErrorBody, {"https://help", "bad %2 thing"}),
              QStringLiteral("Your session is lost. Please report this error to the developers "
                             "at https://help. The error message is: bad %2 thing"));
    EXPECT_EQ(th.text(L10nKey::fileTooLarge, {"10.0 MB"}),
              QStringLiteral("ส่งไม่ได้! เซิร์ฟเวอร์รองรับไฟล์แนบขนาดไม่เกิน 10.0 MB"));
}

TEST(L10nTest, LocalesPickTheirStrings) {
    struct Case {
        const char *locale;
        bool supported;
        const char *strings; // of l10nForLocale
    };
    const Case cases[] = {
        {"th", true, "th"},  {"th_TH", true, "th"}, {"en", true, "en"},  {"en_GB", true, "en"},
        {"de", false, "en"}, {"he", false, "en"},   {"iw", false, "en"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(L10nDelegate::instance().isSupported(locale), c.supported);
        EXPECT_EQ(l10nForLocale(locale).localeName(), QString::fromLatin1(c.strings));
        if (c.supported) {
            EXPECT_EQ(L10nDelegate::instance().load(locale).localeName(),
                      QString::fromLatin1(c.strings));
        }
    }
    try {
        L10nDelegate::instance().load(QLocale(QStringLiteral("de")));
        FAIL() << "loaded";
    } catch (const UnsupportedLocaleException &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("L10n.delegate failed to load unsupported locale \"de\""));
    }
}

TEST(L10nTest, DeprecatedLanguageCodesAreReplaced) {
    const std::pair<const char *, const char *> cases[] = {
        {"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}, {"th", "th"}};
    for (const auto &[code, canonical] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(canonicalLanguageCode(QString::fromLatin1(code)), QString::fromLatin1(canonical));
    }
}

TEST(L10nTest, ViewStringsFollowTheLanguage) {
    AppStrings strings(L10nTh::instance());
    EXPECT_EQ(strings.value("tryAgain").toString(), QStringLiteral("ลองอีกครั้ง"));
    EXPECT_EQ(strings.value("localeName").toString(), QStringLiteral("th"));
    strings.setStrings(L10nEn::instance());
    EXPECT_EQ(strings.value("tryAgain").toString(), QStringLiteral("Try again"));
    EXPECT_EQ(strings.format("serverErrorMessage", {"M_UNKNOWN"}),
              QStringLiteral("The server has replied with an error message: M_UNKNOWN"));
}

} // namespace
} // namespace zv
