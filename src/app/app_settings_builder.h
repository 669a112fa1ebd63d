#pragma once

#include "app/app_colors.h"
#include "services/l10n.h"
#include "services/settings_store.h"

#include <QColor>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <optional>

namespace zv {

enum class ThemeMode { system, light, dark };

// The theme mode a stored text names; none for anything else, which views treat as system.
std::optional<ThemeMode> themeModeFromName(const QString &name);
QString themeModeName(ThemeMode mode);

// The user's theme and language choices, turned into what the app view shows: the
// brightness and colours of the theme (which Theme hands to the views) and the app's language.
// Settings pages change them through setThemeMode and setAppLocale.
class AppSettingsBuilder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The theme and language settings belong to the root view")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString themeMode READ themeModeText NOTIFY themeChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY themeChanged)
    Q_PROPERTY(bool wideLayout READ wideLayout NOTIFY themeChanged)
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)
    // The chat background behind every chat: its name ("pattern", "blue", ...) and, for all
    // but the pattern, its colours in the current theme.
    Q_PROPERTY(QString chatWallpaper READ chatWallpaper NOTIFY chatWallpaperChanged)
    Q_PROPERTY(
        QList<QColor> chatWallpaperColors READ chatWallpaperColors NOTIFY chatWallpaperChanged)

public:
    static inline const QString themeModeKey = QStringLiteral("theme_mode");
    static inline const QString appLocaleKey = QStringLiteral("app_locale");

    // Reads the choices from the store; a null store is opened on the first change.
    explicit AppSettingsBuilder(SettingsStore *store, QObject *parent = nullptr);

    std::optional<ThemeMode> themeMode() const { return themeMode_; }
    // None follows the operating system's locale.
    const std::optional<QLocale> &appLocale() const { return appLocale_; }
    // The locale the app uses: the chosen one, else the system's.
    QLocale effectiveLocale() const;
    AppColors appColors() const { return AppColors::forTheme(isDark(), wideLayout_); }

    QString title() const;
    QString themeModeText() const;
    bool isDark() const;
    bool wideLayout() const { return wideLayout_; }
    QString localeName() const { return L10n::instance().localeName(); }
    QString chatWallpaper() const;
    QList<QColor> chatWallpaperColors() const;
    // Shows the chosen background behind the chats at once; the caller stores it.
    void showChatWallpaper(const QString &name);

    // The family every text style names.
    static QString defaultFontFamily() { return QStringLiteral("NotoSansThai"); }
    // Maps the app's family onto the installed Thai font, with emoji behind it, so that
    // Thai and emoji draw with real glyphs, and makes it the application's font. Once per
    // process, before the first view.
    static void installFontSubstitutions();

    // Whether the operating system prefers a dark theme; replaceable for tests.
    void setSystemPrefersDark(std::function<bool()> query);

    QCoro::Task<void> setThemeMode(ThemeMode mode);
    // None stores "system"; a locale stores its canonical language code.
    QCoro::Task<void> setAppLocale(std::optional<QLocale> locale);

    // For views: a mode name, and a language code or "system".
    Q_INVOKABLE void chooseThemeMode(const QString &mode);
    Q_INVOKABLE void chooseAppLocale(const QString &languageCode);
    Q_INVOKABLE void setWindowWidth(double width);

signals:
    void themeChanged();
    void localeChanged();
    void chatWallpaperChanged();

private:
    QCoro::Task<SettingsStore *> ensureStore();
    void applyLocale();

    SettingsStore *store_;
    std::optional<ThemeMode> themeMode_;
    std::optional<QLocale> appLocale_;
    // The shown background's name; none reads the stored one.
    std::optional<QString> chatWallpaper_;
    bool wideLayout_ = true;
    std::function<bool()> systemPrefersDark_;
};

} // namespace zv
