#include "app/app_colors.h"

namespace zv {

namespace {
QColor c(const char *name) {
    return QColor::fromString(QLatin1String(name));
}
} // namespace

AppColors AppColors::dark() {
    return {
        .surface = c("#17212B"),
        .background = c("#0E1621"),
        .card = c("#17212B"),
        .inputFill = c("#242F3D"),
        .accent = c("#4778AA"),
        .accentStrong = c("#2B5278"),
        .onAccent = c("#FFFFFF"),
        .backgroundAlt = c("#182533"),
        .textPrimary = c("#F5F5F5"),
        .textSecondary = c("#708499"),
        .divider = c("#101921"),
        .error = c("#E5534B"),
        .onError = c("#FFFFFF"),
        .positive = c("#4FAE4E"),
        .ownBubble = c("#2B5278"),
        .ownBubbleMeta = c("#D2DCE5"),
        .otherBubble = c("#182533"),
        .lightGradient1 = c("#0E1621"),
        .lightGradient2 = c("#13212D"),
        .lightGradient3 = c("#182533"),
        .bubbleShadow = c("#00000000"),
    };
}

AppColors AppColors::light() {
    return {
        .surface = c("#FFFFFF"),
        .background = c("#F2F3F7"),
        .card = c("#FFFFFF"),
        .inputFill = c("#EEF0F4"),
        .accent = c("#2B63E6"),
        .accentStrong = c("#2B63E6"),
        .onAccent = c("#FFFFFF"),
        .backgroundAlt = c("#EEF0F4"),
        .textPrimary = c("#0F172A"),
        .textSecondary = c("#6B7280"),
        .divider = c("#E5E7EB"),
        .error = c("#E5484D"),
        .onError = c("#FFFFFF"),
        .positive = c("#22C55E"),
        .ownBubble = c("#E1FFC7"),
        .ownBubbleMeta = c("#579449"),
        .otherBubble = c("#FFFFFF"),
        .lightGradient1 = c("#DCE6BA"),
        .lightGradient2 = c("#ABD5AC"),
        .lightGradient3 = c("#E4E6AA"),
        .bubbleShadow = c("#140F3012"),
    };
}

AppColors AppColors::forTheme(bool isDark, bool wideLayout) {
    AppColors colors = isDark ? dark() : light();
    if (wideLayout) {
        return colors;
    }
    if (isDark) {
        colors.error = c("#FF6961");
        colors.divider = c("#33404D");
        colors.inputFill = c("#2F3D4C");
        colors.textSecondary = c("#9BA9B8");
    } else {
        colors.background = c("#F2F2F7");
        colors.textPrimary = c("#000000");
        colors.error = c("#FF3B30");
        colors.divider = c("#DCDCDD");
        colors.inputFill = c("#EFEFF0");
        colors.textSecondary = c("#8E8E93");
    }
    return colors;
}

QColor primaryColor(bool isDark, bool wideLayout) {
    if (wideLayout) {
        return isDark ? c("#5288C1") : c("#2B63E6");
    }
    return isDark ? c("#64B5FF") : c("#0088FF");
}

QColor switchTrackOffColor(bool isDark) {
    return isDark ? c("#405368") : c("#D5D9E0");
}

} // namespace zv
