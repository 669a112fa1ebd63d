/*
 * Backs the chat settings: text size, wallpaper, theme mode and the send key. Text size and
 * wallpaper are kept in members, so a choice shows at once and is written to the store afterwards;
 * the send key is read from the store each time. If a write fails, restore puts the stored values
 * back and tells the user. The theme belongs to AppSettingsBuilder, which may be null; the page
 * then falls back to the light, wide look.
 */
#include "pages/settings/general_settings_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/app_settings_builder.h"
#include "app/exception_to_user_text.h"
#include "services/app_setting.h"
#include "services/l10n.h"

#include <QPointer>

#include <algorithm>
#include <array>

namespace zv {

namespace {

// The one table behind both name conversions and the tiles. Its order is the order of the tiles
// and sets their numbers, and its names are what the store keeps: renaming an entry turns a stored
// choice into the pattern. A new style needs an entry here and a larger array size.
constexpr std::array<std::pair<ChatWallpaperStyle, const char *>, 6> styleNames = {{
    {ChatWallpaperStyle::pattern, "pattern"},
    {ChatWallpaperStyle::light, "light"},
    {ChatWallpaperStyle::dark, "dark"},
    {ChatWallpaperStyle::blue, "blue"},
    {ChatWallpaperStyle::green, "green"},
    {ChatWallpaperStyle::blend, "blend"},
}};

// The colour t of the way from the base to x, channel by channel.
QColor mix(const QColor &base, const QColor &x, double t) {
    // With t = 0.25, a channel going from 0.2 to 1.0 gives 0.2 + 0.8 * 0.25 = 0.4; t = 0 keeps the
    // base.
    const auto channel = [t](double from, double to) { return from + (to - from) * t; };
    return QColor::fromRgbF(float(channel(base.redF(), x.redF())),
                            float(channel(base.greenF(), x.greenF())),
                            float(channel(base.blueF(), x.blueF())));
}

double clampedTextSize(double size) {
    return std::clamp(size, GeneralSettingsController::minTextSize,
                      GeneralSettingsController::maxTextSize);
}

} // namespace

QString chatWallpaperStyleName(ChatWallpaperStyle style) {
    for (const auto &[value, name] : styleNames) {
        if (value == style) {
            return QString::fromLatin1(name);
        }
    }
    return QStringLiteral("pattern");
}

// The match is exact and case-sensitive. An unknown or empty stored name gives the pattern, so
// this never fails.
ChatWallpaperStyle chatWallpaperStyleFromName(const QString &name) {
    for (const auto &[value, styleName] : styleNames) {
        if (name == QLatin1String(styleName)) {
            return value;
        }
    }
    return ChatWallpaperStyle::pattern;
}

// An empty list stands for the pattern, one colour for a plain fill, and three for the mixed
// styles, whose tints start from the theme's background and so follow light and dark.
QList<QColor> chatWallpaperColors(ChatWallpaperStyle style, const AppColors &colors, bool dark,
                                  const QColor &primary) {
    const QColor base = colors.background;
    switch (style) {
    case ChatWallpaperStyle::pattern:
        return {};
    case ChatWallpaperStyle::light:
        // This QColor constructor ignores the alpha byte, so six hex digits give an opaque colour.
        return {dark ? QColor(0xF5F5F5) : QColor(0xFFFFFF)};
    case ChatWallpaperStyle::dark:
        return {dark ? base : QColor(0x0F172A)};
    case ChatWallpaperStyle::blue:
        return {base, mix(base, primary, 0.18), mix(base, colors.accent, 0.08)};
    case ChatWallpaperStyle::green:
        return {mix(base, colors.accent, 0.08), mix(base, colors.positive, 0.12), base};
    case ChatWallpaperStyle::blend:
        return {mix(base, colors.positive, 0.12), mix(base, colors.accent, 0.08),
                mix(base, primary, 0.18)};
    }
    return {};
}

// The stored values are read during construction through store_, so store_ has to be initialized
// before textSize_ and wallpaper_; the order of the members in the class decides that.
GeneralSettingsController::GeneralSettingsController(SettingsStore *store,
                                                     AppSettingsBuilder *settings, bool macOS,
                                                     QObject *parent)
    : QObject(parent)
    , store_(store)
    , settings_(settings)
    , macOS_(macOS)
    , textSize_(storedTextSize())
    , wallpaper_(storedWallpaper()) {
    connect(&L10n::instance(), &L10n::languageChanged, this, &GeneralSettingsController::changed);
    if (settings_) {
        connect(settings_, &AppSettingsBuilder::themeChanged, this,
                &GeneralSettingsController::changed);
    }
}

double GeneralSettingsController::storedTextSize() const {
    // The store holds a factor of 16: 1.25 is shown as 20, and storeTextSizeTask divides 20 by 16
    // to get 1.25 back. Clamping here also brings a stored value outside the limits into range.
    return clampedTextSize(getSetting<double>(AppSetting::fontSizeFactor, store_) * 16);
}

ChatWallpaperStyle GeneralSettingsController::storedWallpaper() const {
    return chatWallpaperStyleFromName(getSetting<QString>(AppSetting::chatWallpaper, store_));
}

QList<WallpaperTile> GeneralSettingsController::wallpaperTiles() const {
    const bool dark = settings_ && settings_->isDark();
    const bool wide = !settings_ || settings_->wideLayout();
    const AppColors colors = AppColors::forTheme(dark, wide);
    const QColor primary = primaryColor(dark, wide);
    QList<WallpaperTile> tiles;
    int position = 0;
    for (const auto &[style, name] : styleNames) {
        // Counts every tile, also the two with names of their own, so the numbered labels are 1
        // for the pattern, then 4, 5 and 6 for blue, green and blend.
        ++position;
        WallpaperTile tile;
        tile.name = QString::fromLatin1(name);
        if (style == ChatWallpaperStyle::light) {
            tile.label = qtTrId("themeLight");
        } else if (style == ChatWallpaperStyle::dark) {
            tile.label = qtTrId("themeDark");
        } else {
            tile.label =
                qtTrId("chatWallpaperTitle") + QLatin1Char(' ') + QString::number(position);
        }
        tile.selected = style == wallpaper_;
        tile.pattern = style == ChatWallpaperStyle::pattern;
        tile.colors = chatWallpaperColors(style, colors, dark, primary);
        tiles.append(tile);
    }
    return tiles;
}

// Builds the tiles again and takes the selected one's colours, so the preview and the tile agree.
// For the pattern the list is empty.
QList<QColor> GeneralSettingsController::wallpaperColors() const {
    for (const WallpaperTile &tile : wallpaperTiles()) {
        if (tile.selected) {
            return tile.colors;
        }
    }
    return {};
}

QString GeneralSettingsController::themeMode() const {
    return settings_ ? settings_->themeModeText() : QStringLiteral("system");
}

bool GeneralSettingsController::sendOnEnter() const {
    return getSetting<bool>(AppSetting::sendOnEnter, store_);
}

QString GeneralSettingsController::modifierSendTitle() const {
    return macOS_ ? qtTrId("sendWithCommandEnter") : qtTrId("sendWithCtrlEnter");
}

// Changes the shown size without storing it; storeTextSize does both. A size that clamps to the
// current one sends no signal.
void GeneralSettingsController::setTextSize(double size) {
    const double clamped = clampedTextSize(size);
    if (clamped != textSize_) {
        textSize_ = clamped;
        emit changed();
    }
}

void GeneralSettingsController::storeTextSize(double size) {
    runDetached(storeTextSizeTask(size));
}

QCoro::Task<void> GeneralSettingsController::storeTextSizeTask(double size) {
    setTextSize(size);
    // The page can be closed while the write is pending, so the task goes back to it only through
    // this pointer.
    const QPointer<GeneralSettingsController> self(this);
    std::exception_ptr failure;
    try {
        co_await setSetting(AppSetting::fontSizeFactor, clampedTextSize(size) / 16, store_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        self->restore(failure);
    }
}

void GeneralSettingsController::setWallpaper(const QString &name) {
    runDetached(setWallpaperTask(name));
}

QCoro::Task<void> GeneralSettingsController::setWallpaperTask(QString name) {
    // Converting the name to a style and back means that an unknown name is stored as "pattern",
    // never as it came. The choice is shown here and in the app before the write, and restore
    // undoes both on failure.
    wallpaper_ = chatWallpaperStyleFromName(name);
    emit changed();
    if (settings_) {
        settings_->showChatWallpaper(chatWallpaperStyleName(wallpaper_));
    }
    const QPointer<GeneralSettingsController> self(this);
    std::exception_ptr failure;
    try {
        co_await setSetting(AppSetting::chatWallpaper, chatWallpaperStyleName(wallpaper_), store_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        self->restore(failure);
    }
}

void GeneralSettingsController::setThemeMode(const QString &mode) {
    if (settings_) {
        // No signal is sent here; the themeChanged connection made in the constructor passes the
        // change on.
        settings_->chooseThemeMode(mode);
    }
}

void GeneralSettingsController::setSendOnEnter(bool on) {
    runDetached(setSendOnEnterTask(on));
}

// Nothing is shown ahead of the write, because sendOnEnter() reads the store: changed has to wait
// until the new value is there. On failure restore sends it, and views read the old value again.
QCoro::Task<void> GeneralSettingsController::setSendOnEnterTask(bool on) {
    const QPointer<GeneralSettingsController> self(this);
    std::exception_ptr failure;
    try {
        co_await setSetting(AppSetting::sendOnEnter, on, store_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        self->restore(failure);
    } else {
        emit self->changed();
    }
}

// Reads both values back, whichever write failed, so a text size that was shown but not yet stored
// is dropped too. The app's wallpaper is set again because setWallpaperTask had already switched
// it.
void GeneralSettingsController::restore(const std::exception_ptr &failure) {
    Logger::instance().warning(QStringLiteral("Unable to store a chat setting"), failure);
    textSize_ = storedTextSize();
    wallpaper_ = storedWallpaper();
    emit changed();
    if (settings_) {
        settings_->showChatWallpaper(chatWallpaperStyleName(wallpaper_));
    }
    emit messageShown(exceptionToUserText(failure), messageDurationMs);
}

} // namespace zv
