#include "app/qml_root_view_host.h"
#include "services/l10n.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/language_scope.h"

#include <QDirIterator>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::LanguageScope;

// Every id the sources look up with qtTrId or qsTrId, or mark with QT_TRID_NOOP for a
// lookup later.
QSet<QString> idsUsedInSources() {
    static const QRegularExpression lookup(
        QStringLiteral(R"re(\b(?:qtTrId|qsTrId|QT_TRID_NOOP)\("(\w+)"\))re"));
    QSet<QString> ids;
    QDirIterator files(QStringLiteral(ZV_SOURCE_DIR "/src"), {"*.cpp", "*.h", "*.qml"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = lookup.globalMatch(text); match.hasNext();) {
            ids.insert(match.next().captured(1));
        }
    }
    return ids;
}

TEST(L10nTest, EveryIdOfTheSourcesHasAThaiAndAnEnglishText) {
    QTranslator thai;
    QTranslator english;
    ASSERT_TRUE(thai.load(QStringLiteral(":/i18n/zavivari_th.qm")));
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/zavivari_en.qm")));
    const QSet<QString> ids = idsUsedInSources();
    // The sources look up well over two hundred texts; a scan that finds few is broken.
    EXPECT_GT(ids.size(), 200);
    for (const QString &id : ids) {
        SCOPED_TRACE(id.toStdString());
        const QByteArray key = id.toUtf8();
        const QString th = thai.translate(nullptr, key.constData());
        const QString en = english.translate(nullptr, key.constData());
        EXPECT_FALSE(th.isEmpty());
        EXPECT_FALSE(en.isEmpty());
        EXPECT_NE(th, id);
        EXPECT_NE(en, id);
    }
}

TEST(L10nTest, TextsAndTheirValues) {
    {
        const LanguageScope thai(Language::thai);
        EXPECT_EQ(qtTrId("cancel"), QStringLiteral("ยกเลิก"));
        EXPECT_EQ(L10n::instance().localeName(), QStringLiteral("th"));
        EXPECT_EQ(qtTrId("startupErrorTitle"), QStringLiteral("เปิดแอปไม่สำเร็จ"));
        EXPECT_EQ(qtTrId("fileTooLarge").arg(QStringLiteral("10.0 MB")),
                  QStringLiteral("ส่งไม่ได้! เซิร์ฟเวอร์รองรับไฟล์แนบขนาดไม่เกิน 10.0 MB"));
    }
    const LanguageScope english(Language::english);
    EXPECT_EQ(qtTrId("cancel"), QStringLiteral("Cancel"));
    EXPECT_EQ(L10n::instance().localeName(), QStringLiteral("en"));
    EXPECT_EQ(qtTrId("startupErrorTitle"), QStringLiteral("The app could not start"));
    // A value is put in as it is, even when it looks like a placeholder.
    EXPECT_EQ(
        qtTrId("initErrorBody").arg(QStringLiteral("https://help"), QStringLiteral("bad %2 thing")),
        QStringLiteral("Your session is lost. Please report this error to the developers "
                       "at https://help. The error message is: bad %2 thing"));
    EXPECT_EQ(qtTrId("chatListSynchronizingProgress").arg(40),
              QStringLiteral(" Synchronizing… (40%)"));
}

TEST(L10nTest, LocalesPickTheirLanguage) {
    struct Case {
        const char *locale;
        bool supported;
        Language language; // of languageForLocale
    };
    const Case cases[] = {
        {"th", true, Language::thai},     {"th_TH", true, Language::thai},
        {"en", true, Language::english},  {"en_GB", true, Language::english},
        {"de", false, Language::english}, {"he", false, Language::english},
        {"iw", false, Language::english},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(L10nDelegate::instance().isSupported(locale), c.supported);
        EXPECT_EQ(languageForLocale(locale), c.language);
        if (c.supported) {
            EXPECT_EQ(L10nDelegate::instance().load(locale), c.language);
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

// The item of the window's scene that shows `text`.
QQuickItem *showing(QQuickItem *item, const QString &text) {
    if (item->property("text").toString() == text) {
        return item;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = showing(child, text)) {
            return found;
        }
    }
    return nullptr;
}

// A view that is showing reads its texts again when the language changes while it runs.
TEST(L10nTest, SwitchingTheLanguageRetranslatesARunningView) {
    const LanguageScope thai(Language::thai);
    QTemporaryDir dir;
    auto store = testing::await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
    QQmlEngine engine;
    QmlRootViewHost host(engine);
    // No account yet: the app shows its sign-in page, in Thai, with its login button.
    host.showChatApp(std::make_shared<ClientList>(), {}, store.get());
    auto *window = qobject_cast<QQuickWindow *>(host.rootObject());
    ASSERT_TRUE(window);
    QQuickItem *label = nullptr;
    testing::processEventsUntil(
        [&] {
            return (label = showing(window->contentItem(), QStringLiteral("เข้าสู่ระบบ"))) != nullptr;
        },
        5000);
    ASSERT_TRUE(label);
    L10n::instance().setLanguage(Language::english);
    testing::processEventsUntil(
        [&] { return label->property("text").toString() == QLatin1String("Login"); }, 5000);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Login"));
}

} // namespace
} // namespace zv
