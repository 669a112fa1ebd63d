import QtQuick
import ZaviVari

// The chosen chat background behind a chat's messages: the app's pattern or the colours of
// the user's choice, following the choice and the theme at once.
ChatWallpaperTile {
    id: background
    objectName: "chat_wallpaper_background"

    required property AppSettingsBuilder settings

    colors: background.settings.chatWallpaperColors
    pattern: background.settings.chatWallpaper === "pattern"
}
