#pragma once

#include "api/exception.h"

#include <QLocale>
#include <QObject>
#include <QString>

#include <memory>

class QTranslator;

namespace zv {

// The app speaks Thai and English; Thai is the default.
enum class Language { thai, english };

// "th" or "en".
QString languageCode(Language language);

// The language code with deprecated codes replaced by their current ones ("iw" gives "he").
QString canonicalLanguageCode(const QString &languageCode);
QString canonicalLanguageCode(const QLocale &locale);

// For code outside any view: Thai for a Thai locale, English for every other.
Language languageForLocale(const QLocale &locale);

// The locale asked of the strings delegate is neither Thai nor English.
class UnsupportedLocaleException : public Exception {
public:
    using Exception::Exception;
};

// Finds the language of a locale for the app view.
class L10nDelegate {
public:
    static const L10nDelegate &instance();
    bool isSupported(const QLocale &locale) const;
    // Fails with UnsupportedLocaleException for any language but Thai and English.
    Language load(const QLocale &locale) const;
};

// The app's language of the moment. Every user-visible text is looked up by its id through
// Qt's translation system (qtTrId in C++, qsTrId in QML) in the compiled catalogue that this
// installs; a text with %1, %2, ... takes its values with QString::arg, since the two
// languages may place them differently. Switching installs the other catalogue, and
// languageChanged tells engines and models to read their texts again.
class L10n : public QObject {
    Q_OBJECT

public:
    // Installs the Thai catalogue the first time it is asked for.
    static L10n &instance();
    ~L10n() override;

    Language language() const { return language_; }
    bool isThai() const { return language_ == Language::thai; }
    // "th" or "en".
    QString localeName() const { return languageCode(language_); }
    void setLanguage(Language language);

signals:
    void languageChanged();

private:
    L10n();
    void install(Language language);

    Language language_ = Language::thai;
    std::unique_ptr<QTranslator> translator_;
};

} // namespace zv
