#include "pages/chat/sheet_layout.h"

#include "app/app_colors.h"

#include <algorithm>

namespace zv {

namespace {

constexpr qreal sheetMaxWidth = 512;
constexpr qreal screenMargin = 32;

} // namespace

SheetPlacement constrainedSheetPlacement(QSizeF window) {
    return {false, QSizeF(std::min(sheetMaxWidth, window.width()),
                          std::max<qreal>(0, window.height() - screenMargin))};
}

SheetPlacement adaptiveSheetPlacement(QSizeF window, qreal keyboardHeight) {
    if (isWideLayout(window.width())) {
        return {true, QSizeF(std::min<qreal>(480, window.width() - 32),
                             std::min<qreal>(720, window.height() - 32))};
    }
    const qreal height =
        keyboardHeight + std::min<qreal>(std::max<qreal>(0, window.height() - screenMargin), 600);
    return {false, QSizeF(std::min(sheetMaxWidth, window.width()), height)};
}

SheetPlacement formSheetPlacement(QSizeF window, qreal keyboardHeight) {
    constexpr qreal formMaxWidth = 480;
    constexpr qreal sheetHeightShare = 0.85;
    if (isWideLayout(window.width())) {
        return {true, QSizeF(std::min(formMaxWidth, window.width() - screenMargin),
                             std::min<qreal>(720, window.height() - screenMargin))};
    }
    const qreal keyboard = std::max<qreal>(0, keyboardHeight);
    const qreal room = std::max<qreal>(0, window.height() - keyboard);
    return {false, QSizeF(window.width(), room * sheetHeightShare), keyboard};
}

SheetPlacement contactSheetPlacement(QSizeF window) {
    constexpr qreal dialogWidth = 420;
    if (isWideLayout(window.width())) {
        return {true, QSizeF(std::min(dialogWidth, window.width() - screenMargin),
                             std::min<qreal>(720, window.height() - screenMargin))};
    }
    return {false, QSizeF(std::min(sheetMaxWidth, window.width()), window.height())};
}

SheetPlacement aboutSheetPlacement(QSizeF window) {
    constexpr qreal dialogMaxWidth = 520;
    constexpr qreal dialogHeightShare = 0.85;
    constexpr qreal sheetHeightShare = 0.9;
    if (isWideLayout(window.width())) {
        return {true, QSizeF(std::min(dialogMaxWidth, window.width() - screenMargin),
                             window.height() * dialogHeightShare)};
    }
    return {false,
            QSizeF(std::min(sheetMaxWidth, window.width()), window.height() * sheetHeightShare)};
}

} // namespace zv
