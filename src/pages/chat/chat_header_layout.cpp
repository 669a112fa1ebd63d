#include "pages/chat/chat_header_layout.h"

namespace zv {

double chatHeaderImplicitHeight(double barHeight, double bottomHeight) {
    const double row = barHeight + chatHeaderTopInset + chatHeaderBottomInset;
    return bottomHeight > 0 ? row + chatHeaderGap + bottomHeight : row;
}

bool chatHeaderTitleOnGlass(bool plainTitle) {
    return !plainTitle;
}

bool narrowLayoutGlassShown(bool wideLayout) {
    return !wideLayout;
}

} // namespace zv
