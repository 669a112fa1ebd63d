#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace zv {

enum class LanguageChoice { system, thai, english };

// The choice the app's locale stands for: its canonical language code "th" is Thai, "en"
// English, and anything else (no locale chosen included) the system's language.
LanguageChoice currentLanguageChoice(const std::optional<QLocale> &locale);
// "ไทย", "English", or "System default" in the app's language.
QString languageChoiceName(LanguageChoice choice);
// The locale a choice stores: none for the system's language.
std::optional<QLocale> localeOfChoice(LanguageChoice choice);

} // namespace zv
