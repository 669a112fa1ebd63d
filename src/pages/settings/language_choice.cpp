#include "pages/settings/language_choice.h"

#include "services/l10n.h"

namespace zv {

LanguageChoice currentLanguageChoice(const std::optional<QLocale> &locale) {
    if (!locale) {
        return LanguageChoice::system;
    }
    // QLocale maps deprecated codes ("iw", "in") onto their languages, whose codes are the
    // current ones.
    const QString code = QLocale::languageToCode(locale->language());
    if (code == QLatin1String("th")) {
        return LanguageChoice::thai;
    }
    if (code == QLatin1String("en")) {
        return LanguageChoice::english;
    }
    return LanguageChoice::system;
}

QString languageChoiceName(LanguageChoice choice) {
    switch (choice) {
    case LanguageChoice::thai:
        return QStringLiteral("ไทย");
    case LanguageChoice::english:
        return QStringLiteral("English");
    case LanguageChoice::system:
        break;
    }
    return qtTrId("languageSystemDefault");
}

std::optional<QLocale> localeOfChoice(LanguageChoice choice) {
    switch (choice) {
    case LanguageChoice::thai:
        return QLocale(QLocale::Thai);
    case LanguageChoice::english:
        return QLocale(QLocale::English);
    case LanguageChoice::system:
        break;
    }
    return std::nullopt;
}

} // namespace zv
