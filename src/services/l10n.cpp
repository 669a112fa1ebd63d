#include "services/l10n.h"

#include "api/logger.h"

#include <QCoreApplication>
#include <QTranslator>

#include <utility>

namespace zv {

QString languageCode(Language language) {
    return language == Language::thai ? QStringLiteral("th") : QStringLiteral("en");
}

QString canonicalLanguageCode(const QString &languageCode) {
    static const std::pair<const char *, const char *> replaced[] = {
        {"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}};
    const QString code = languageCode.toLower();
    for (const auto &[old, current] : replaced) {
        if (code == QLatin1String(old)) {
            return QString::fromLatin1(current);
        }
    }
    return code;
}

QString canonicalLanguageCode(const QLocale &locale) {
    if (locale.language() == QLocale::C) {
        return QStringLiteral("en");
    }
    return canonicalLanguageCode(QLocale::languageToCode(locale.language()));
}

Language languageForLocale(const QLocale &locale) {
    return canonicalLanguageCode(locale) == QLatin1String("th") ? Language::thai
                                                                : Language::english;
}

const L10nDelegate &L10nDelegate::instance() {
    static const L10nDelegate delegate;
    return delegate;
}

bool L10nDelegate::isSupported(const QLocale &locale) const {
    const QString code = canonicalLanguageCode(locale);
    return code == QLatin1String("en") || code == QLatin1String("th");
}

Language L10nDelegate::load(const QLocale &locale) const {
    const QString code = canonicalLanguageCode(locale);
    if (code == QLatin1String("en")) {
        return Language::english;
    }
    if (code == QLatin1String("th")) {
        return Language::thai;
    }
    throw UnsupportedLocaleException(
        QStringLiteral("L10n.delegate failed to load unsupported locale \"%1\"")
            .arg(locale.bcp47Name()));
}

L10n &L10n::instance() {
    static L10n l10n;
    return l10n;
}

L10n::L10n() {
    install(Language::thai);
}

L10n::~L10n() {
    // The application may be gone already when statics are destroyed at exit.
    if (translator_ && QCoreApplication::instance()) {
        QCoreApplication::removeTranslator(translator_.get());
    }
}

void L10n::setLanguage(Language language) {
    if (language == language_) {
        return;
    }
    install(language);
    emit languageChanged();
}

void L10n::install(Language language) {
    auto translator = std::make_unique<QTranslator>();
    const QString catalogue =
        QStringLiteral(":/i18n/zavivari_") + languageCode(language) + QStringLiteral(".qm");
    if (!translator->load(catalogue)) {
        // Compiled into the app: only a broken build gets here, and its texts read as ids.
        Logger::instance().error(QStringLiteral("No catalogue"), catalogue);
    }
    QCoreApplication::installTranslator(translator.get());
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
    }
    translator_ = std::move(translator);
    language_ = language;
}

} // namespace zv
