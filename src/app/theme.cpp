#include "app/theme.h"

#include "app/app_settings_builder.h"
#include "app/material_icons.h"
#include "app/tinted_image_provider.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlInfo>

#include <cmath>

namespace zv {

Theme::Theme(QObject *parent)
    : QObject(parent) {
    update();
}

Theme *Theme::of(QQmlEngine &engine) {
    return engine.singletonInstance<Theme *>(qmlTypeId("ZaviVari", 1, 0, "Theme"));
}

Theme *Theme::create(QQmlEngine *, QJSEngine *) {
    return new Theme;
}

void Theme::setSettings(AppSettingsBuilder *settings) {
    if (settings_) {
        disconnect(settings_, nullptr, this, nullptr);
    }
    settings_ = settings;
    if (settings_) {
        connect(settings_, &AppSettingsBuilder::themeChanged, this, &Theme::update);
        connect(settings_, &QObject::destroyed, this, &Theme::update, Qt::QueuedConnection);
    }
    update();
}

void Theme::update() {
    const bool dark = settings_ && settings_->isDark();
    const bool wide = !settings_ || settings_->wideLayout();
    const AppColors colors = AppColors::forTheme(dark, wide);
    if (dark == dark_ && wide == wide_ && colors == colors_) {
        return;
    }
    dark_ = dark;
    wide_ = wide;
    colors_ = colors;
    emit changed();
}

namespace {

// The purple of the "Developer" badge.
const QColor developerPurple(0x65, 0x54, 0xC0);

QColor withAlphaF(QColor color, float alpha) {
    color.setAlphaF(alpha);
    return color;
}

QColor withAlpha(QColor color, int alpha) {
    color.setAlpha(alpha);
    return color;
}

} // namespace

QEasingCurve Theme::easingPage() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1, 1));
    return curve;
}

QColor Theme::developersRow() const {
    return withAlphaF(primary(), 0.1f);
}

QColor Theme::hintBackdrop() const {
    return withAlphaF(colors_.background, 0.55f);
}

QColor Theme::shimmerBand() const {
    return withAlphaF(colors_.background, 0.25f);
}

QColor Theme::frostedFill() const {
    return dark_ ? QColor::fromRgbF(0x2A / 255.0f, 0x34 / 255.0f, 0x41 / 255.0f, 0.72f)
                 : QColor::fromRgbF(1, 1, 1, 0.74f);
}

QColor Theme::frostedBorder() const {
    return QColor::fromRgbF(1, 1, 1, dark_ ? 0.2f : 0.9f);
}

QColor Theme::frostedShadow() const {
    return QColor::fromRgbF(0, 0, 0, dark_ ? 0.3f : 0.08f);
}

QColor Theme::elevationShadow() const {
    return QColor::fromRgbF(0, 0, 0, dark_ ? 0.45f : 0.2f);
}

QColor Theme::patternDot() const {
    return withAlphaF(colors_.textSecondary, 0.06f);
}

QColor Theme::developerBadgeText() const {
    if (!dark_) {
        return developerPurple;
    }
    const QColor &text = colors_.textPrimary;
    const auto lean = [](int from, int to) { return from + qRound((to - from) * 0.6); };
    return QColor(lean(developerPurple.red(), text.red()),
                  lean(developerPurple.green(), text.green()),
                  lean(developerPurple.blue(), text.blue()));
}

QColor Theme::developerBadgeFill() const {
    return withAlphaF(developerPurple, dark_ ? 0.24f : 0.12f);
}

QColor Theme::tint(const QColor &base, Tint strength) const {
    switch (strength) {
    case TintFaint:
        return withAlpha(base, 12);
    case TintSoft:
        return withAlpha(base, 18);
    case TintMedium:
        break;
    case TintSelection:
        return withAlpha(base, 128);
    }
    return withAlpha(base, 24);
}

QString Theme::fontFamily() const {
    return AppSettingsBuilder::defaultFontFamily();
}

qreal Theme::platformTextSize() const {
    const QFont font = QGuiApplication::font();
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
}

QString Theme::iconFamily() const {
    return MaterialIcons::family();
}

QString Theme::tintedAsset(const QString &path, const QColor &color) const {
    return tintedAssetUrl(path, color);
}

QString Theme::icon(const QString &name) const {
    const QString glyph = MaterialIcons::glyph(name);
    // A view naming an icon the font lacks draws nothing; it says so where view tests see it.
    if (glyph.isEmpty() && !name.isEmpty()) {
        qmlWarning(this) << "No Material icon named " << name;
    }
    return glyph;
}

qreal Theme::textLineHeight(qreal pixelSize) const {
    QFont font(fontFamily());
    font.setPixelSize(qRound(pixelSize));
    return std::ceil(QFontMetricsF(font).height());
}

TransitionEffect Theme::dialogEntrance(qreal t) const {
    return appTransitionEffect(TransitionKind::scale, t, false, 12, 0);
}

} // namespace zv
