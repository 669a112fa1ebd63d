#pragma once

#include <QColor>

namespace zv {

// The app's own colour set, one for each theme brightness.
struct AppColors {
    QColor surface;
    QColor background;
    QColor card;
    QColor inputFill;
    QColor accent;
    QColor accentStrong;
    QColor onAccent;
    QColor backgroundAlt;
    QColor textPrimary;
    QColor textSecondary;
    QColor divider;
    QColor error;
    // Text and icons drawn on the error colour (count badges).
    QColor onError;
    QColor positive;
    QColor ownBubble;
    QColor ownBubbleMeta;
    // Others' messages; set off from the chat's background in both brightnesses.
    QColor otherBubble;
    QColor lightGradient1;
    QColor lightGradient2;
    QColor lightGradient3;
    QColor bubbleShadow;

    static AppColors dark();
    static AppColors light();
    // The set for a brightness in the wide or the narrow layout.
    static AppColors forTheme(bool dark, bool wideLayout);

    bool operator==(const AppColors &) const = default;
};

// The theme's primary colour.
QColor primaryColor(bool dark, bool wideLayout);
// The colour of a switch track that is off.
QColor switchTrackOffColor(bool dark);

// A window wider than this many logical pixels has the two-pane layout.
inline constexpr int wideLayoutMinWidth = 840;
inline bool isWideLayout(double windowWidth) {
    return windowWidth > wideLayoutMinWidth;
}

} // namespace zv
