/*
 * Holds the theme mode, the language and the shown chat wallpaper, and derives from them the
 * values the views bind to. The constructor reads the stored choices when it has a store. Later
 * theme and language changes are written to the store first, and only then change the member and
 * emit a signal. Wallpaper colours depend on the theme and the window layout, so a theme change
 * also announces a wallpaper change. The language reaches the views through the shared L10n
 * instance, which applyLocale updates.
 */
#include "app/app_settings_builder.h"

#include "api/async.h"
#include "pages/settings/general_settings_controller.h"
#include "services/app_setting.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>

namespace zv {

std::optional<ThemeMode> themeModeFromName(const QString &name) {
    // Comparing with themeModeName keeps both directions in step. The match is exact: "dark" gives
    // a mode, "Dark" or an empty text gives none.
    for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        if (name == themeModeName(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

QString themeModeName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::system:
        return QStringLiteral("system");
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    }
    return {};
}

namespace {

bool paletteIsDark() {
    // Lightness runs from 0 to 255, so 128 is the middle: a window colour of #202020 has lightness
    // 32 and counts as dark, #f0f0f0 has 240 and counts as light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// None means "follow the operating system" and comes only from the stored word "system". A missing
// or empty value gives Thai instead, so a first start is in Thai whatever the system's language
// is.
std::optional<QLocale> localeFromStored(const std::optional<QString> &stored) {
    if (stored == QLatin1String("system")) {
        return std::nullopt;
    }
    if (!stored || stored->isEmpty()) {
        return QLocale(QLocale::Thai);
    }
    return QLocale(*stored);
}

// The toolkit's resolution: the supported locale of the same language, else the first
// supported one, Thai.
Language resolveLanguage(const QLocale &locale) {
    const L10nDelegate &delegate = L10nDelegate::instance();
    return delegate.isSupported(locale) ? delegate.load(locale) : Language::thai;
}

} // namespace

AppSettingsBuilder::AppSettingsBuilder(SettingsStore *store, QObject *parent)
    : QObject(parent)
    , store_(store)
    , systemPrefersDark_(paletteIsDark) {
    if (store_) {
        themeMode_ = themeModeFromName(store_->getString(themeModeKey).value_or(QString()));
        appLocale_ = localeFromStored(store_->getString(appLocaleKey));
    } else {
        appLocale_ = QLocale(QLocale::Thai);
    }
    applyLocale();
    // The wallpaper colours are computed from the dark flag, the app colours and the layout, so
    // views must read them again whenever one of these changes.
    connect(this, &AppSettingsBuilder::themeChanged, this,
            &AppSettingsBuilder::chatWallpaperChanged);
}

QString AppSettingsBuilder::chatWallpaper() const {
    // A name given to showChatWallpaper wins over the stored one, so the choice shows before it
    // has been saved.
    const QString name = chatWallpaper_.value_or(
        store_ ? getSetting<QString>(AppSetting::chatWallpaper, store_) : QString());
    return chatWallpaperStyleName(chatWallpaperStyleFromName(name));
}

QList<QColor> AppSettingsBuilder::chatWallpaperColors() const {
    const bool dark = isDark();
    return zv::chatWallpaperColors(chatWallpaperStyleFromName(chatWallpaper()), appColors(), dark,
                                   primaryColor(dark, wideLayout_));
}

void AppSettingsBuilder::showChatWallpaper(const QString &name) {
    const QString before = chatWallpaper();
    chatWallpaper_ = name;
    // Compares the resolved style names, not the raw texts: two names that resolve to the same
    // style cause no signal.
    if (chatWallpaper() != before) {
        emit chatWallpaperChanged();
    }
}

QLocale AppSettingsBuilder::effectiveLocale() const {
    return appLocale_.value_or(QLocale::system());
}

QString AppSettingsBuilder::title() const {
    return getSetting<QString>(AppSetting::applicationName, store_);
}

QString AppSettingsBuilder::themeModeText() const {
    return themeModeName(themeMode_.value_or(ThemeMode::system));
}

bool AppSettingsBuilder::isDark() const {
    switch (themeMode_.value_or(ThemeMode::system)) {
    case ThemeMode::light:
        return false;
    case ThemeMode::dark:
        return true;
    case ThemeMode::system:
        break;
    }
    // Asked anew on each call and not cached; views notice a different answer only when
    // themeChanged makes them read again.
    return systemPrefersDark_();
}

void AppSettingsBuilder::setSystemPrefersDark(std::function<bool()> query) {
    systemPrefersDark_ = std::move(query);
    emit themeChanged();
}

void AppSettingsBuilder::applyLocale() {
    L10n::instance().setLanguage(resolveLanguage(effectiveLocale()));
}

QCoro::Task<SettingsStore *> AppSettingsBuilder::ensureStore() {
    if (!store_) {
        store_ = co_await loadSettingsStore();
    }
    co_return store_;
}

QCoro::Task<void> AppSettingsBuilder::setThemeMode(ThemeMode mode) {
    SettingsStore *store = co_await ensureStore();
    // The write comes before the member changes: if it throws, the old mode stays in force and no
    // view is told of a new one.
    co_await store->setString(themeModeKey, themeModeName(mode));
    themeMode_ = mode;
    emit themeChanged();
}

QCoro::Task<void> AppSettingsBuilder::setAppLocale(std::optional<QLocale> locale) {
    SettingsStore *store = co_await ensureStore();
    const QString stored = locale ? canonicalLanguageCode(*locale) : QStringLiteral("system");
    co_await store->setString(appLocaleKey, stored);
    // Rebuilt from the stored code, not from the argument, so the running app uses the same locale
    // it will read at the next start.
    appLocale_ = locale ? std::optional(QLocale(stored)) : std::nullopt;
    // Must run before the signal, because localeName() reads the language from L10n and views
    // would otherwise fetch the old one.
    applyLocale();
    emit localeChanged();
}

void AppSettingsBuilder::chooseThemeMode(const QString &mode) {
    // A name that is no theme mode is dropped without touching the store.
    if (const auto parsed = themeModeFromName(mode)) {
        runDetached(setThemeMode(*parsed));
    }
}

void AppSettingsBuilder::chooseAppLocale(const QString &languageCode) {
    runDetached(setAppLocale(languageCode == QLatin1String("system")
                                 ? std::nullopt
                                 : std::optional(QLocale(languageCode))));
}

void AppSettingsBuilder::setWindowWidth(double width) {
    const bool wide = isWideLayout(width);
    // Resizing calls this with many widths; only crossing the layout boundary changes colours, so
    // only then are the views told.
    if (wide != wideLayout_) {
        wideLayout_ = wide;
        emit themeChanged();
    }
}

void AppSettingsBuilder::installFontSubstitutions() {
    QFont::insertSubstitutions(defaultFontFamily(),
                               {QStringLiteral("Noto Sans Thai"), QStringLiteral("Noto Sans"),
                                QStringLiteral("Noto Color Emoji")});
    // A text that names no family of its own (every plain Text of the views) takes the
    // application's font; without this it would draw emoji from whichever font the system
    // finds first, often a black-and-white one.
    QFont font = QGuiApplication::font();
    // Only the families are replaced; the size and weight of the application's font stay as they
    // were.
    font.setFamilies({defaultFontFamily()});
    QGuiApplication::setFont(font);
}

} // namespace zv
