#pragma once

#include "app/app_colors.h"
#include "services/settings_store.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>

namespace zv {

class AppSettingsBuilder;

// The chat backgrounds of the settings' wallpaper tiles, in their order.
enum class ChatWallpaperStyle { pattern, light, dark, blue, green, blend };

QString chatWallpaperStyleName(ChatWallpaperStyle style);
// `pattern` for a name of none.
ChatWallpaperStyle chatWallpaperStyleFromName(const QString &name);
// The colours of the background: none for the pattern, one for a plain colour, three evenly
// spaced from the top-left to the bottom-right corner for a gradient.
QList<QColor> chatWallpaperColors(ChatWallpaperStyle style, const AppColors &colors, bool dark,
                                  const QColor &primary);

// One wallpaper tile.
struct WallpaperTile {
    Q_GADGET
    QML_VALUE_TYPE(wallpaperTile)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(bool pattern MEMBER pattern)
    Q_PROPERTY(QList<QColor> colors MEMBER colors)

public:
    QString name;
    // "Light", "Dark", else "Chat wallpaper" and the tile's 1-based position.
    QString label;
    bool selected = false;
    bool pattern = false;
    QList<QColor> colors;

    bool operator==(const WallpaperTile &) const = default;
};

// The General page: message text size with its live preview, the chat wallpaper, the theme
// and the key that sends. A write that fails puts the stored value back and says why.
class GeneralSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(double minTextSize READ minimumTextSize CONSTANT)
    Q_PROPERTY(double maxTextSize READ maximumTextSize CONSTANT)
    Q_PROPERTY(double textSize READ textSize NOTIFY changed)
    Q_PROPERTY(int textSizeShown READ textSizeShown NOTIFY changed)
    Q_PROPERTY(QString wallpaper READ wallpaper NOTIFY changed)
    Q_PROPERTY(QList<zv::WallpaperTile> wallpaperTiles READ wallpaperTiles NOTIFY changed)
    // The selected wallpaper's colours, for the preview.
    Q_PROPERTY(QList<QColor> wallpaperColors READ wallpaperColors NOTIFY changed)
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(bool sendOnEnter READ sendOnEnter NOTIFY changed)
    Q_PROPERTY(QString modifierSendTitle READ modifierSendTitle NOTIFY changed)

public:
    static constexpr double minTextSize = 12;
    static constexpr double maxTextSize = 22;
    static constexpr int messageDurationMs = 4000;

    // `macOS`: the theme's target platform, which names the send key "⌘".
    GeneralSettingsController(SettingsStore *store, AppSettingsBuilder *settings, bool macOS,
                              QObject *parent = nullptr);

    double minimumTextSize() const { return minTextSize; }
    double maximumTextSize() const { return maxTextSize; }
    double textSize() const { return textSize_; }
    int textSizeShown() const { return qRound(textSize_); }
    QString wallpaper() const { return chatWallpaperStyleName(wallpaper_); }
    QList<WallpaperTile> wallpaperTiles() const;
    QList<QColor> wallpaperColors() const;
    // "system", "light" or "dark".
    QString themeMode() const;
    bool sendOnEnter() const;
    QString modifierSendTitle() const;

    // The slider moves: the preview follows, nothing is stored.
    Q_INVOKABLE void setTextSize(double size);
    // The slider is released.
    Q_INVOKABLE void storeTextSize(double size);
    QCoro::Task<void> storeTextSizeTask(double size);
    Q_INVOKABLE void setWallpaper(const QString &name);
    QCoro::Task<void> setWallpaperTask(QString name);
    Q_INVOKABLE void setThemeMode(const QString &mode);
    Q_INVOKABLE void setSendOnEnter(bool on);
    QCoro::Task<void> setSendOnEnterTask(bool on);

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);

private:
    double storedTextSize() const;
    ChatWallpaperStyle storedWallpaper() const;
    // After a failed write: the stored values back, and the reason.
    void restore(const std::exception_ptr &failure);

    SettingsStore *store_;
    QPointer<AppSettingsBuilder> settings_;
    bool macOS_ = false;
    double textSize_ = 16;
    ChatWallpaperStyle wallpaper_ = ChatWallpaperStyle::pattern;
};

} // namespace zv
