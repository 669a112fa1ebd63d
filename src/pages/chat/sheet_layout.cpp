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

} // namespace zv
