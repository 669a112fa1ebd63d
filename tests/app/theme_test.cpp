#include "app/app_settings_builder.h"
#include "app/qml_views.h"
#include "app/theme.h"
#include "support/coro.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

using testing::await;

// The tints as the views read them.
const char *const view = R"(
import QtQuick
import ZaviVari

QtObject {
    property color base: "#336699"
    readonly property color faint: Theme.tint(base, Theme.TintFaint)
    readonly property color soft: Theme.tint(base, Theme.TintSoft)
    readonly property color medium: Theme.tint(base, Theme.TintMedium)
    readonly property color developersRow: Theme.developersRow
    readonly property color hintBackdrop: Theme.hintBackdrop
    readonly property color patternDot: Theme.patternDot
    readonly property color developerBadgeText: Theme.developerBadgeText
    readonly property color developerBadgeFill: Theme.developerBadgeFill
}
)";

// `color` at `alpha` (0 to 1), as a view mixes it.
QColor seeThrough(const QColor &color, float alpha) {
    return QColor::fromRgbF(color.redF(), color.greenF(), color.blueF(), alpha);
}

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"theme_mode": {"text": "light"}})");
        file.close();
        store = await(SettingsStore::open(path));
        ASSERT_TRUE(store);
        settings = std::make_unique<AppSettingsBuilder>(store.get());
        prepareQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData(view, QUrl(QStringLiteral("qrc:/theme_test.qml")));
        root.reset(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        // The view's import made the engine's theme.
        Theme::of(engine)->setSettings(settings.get());
    }

    QColor read(const char *name) const { return root->property(name).value<QColor>(); }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<AppSettingsBuilder> settings;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
};

TEST_F(ThemeTest, EachTintLaysItsColourAtItsStrength) {
    const struct {
        const char *name;
        int alpha;
    } cases[] = {{"faint", 12}, {"soft", 18}, {"medium", 24}};
    for (const auto &tint : cases) {
        SCOPED_TRACE(tint.name);
        EXPECT_EQ(read(tint.name), QColor(0x33, 0x66, 0x99, tint.alpha));
    }
    root->setProperty("base", QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(read("medium"), QColor(0xFF, 0x00, 0x00, 24)) << "the tint follows its colour";
}

TEST_F(ThemeTest, TheSeeThroughColoursFollowTheBrightness) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        if (dark) {
            await(settings->setThemeMode(ThemeMode::dark));
        }
        const Theme &theme = *Theme::of(engine);
        ASSERT_EQ(theme.dark(), dark);
        EXPECT_EQ(read("developersRow"), seeThrough(theme.primary(), 0.1f));
        EXPECT_EQ(read("hintBackdrop"), seeThrough(theme.background(), 0.55f));
        EXPECT_EQ(read("patternDot"), seeThrough(theme.textSecondary(), 0.06f));
        // The "Developer" badge: its purple, and in the dark 60% of the way to the text.
        const QColor purple(0x65, 0x54, 0xC0);
        EXPECT_EQ(read("developerBadgeFill"), seeThrough(purple, dark ? 0.24f : 0.12f));
        const QColor text = theme.textPrimary();
        const auto lean = [](int from, int to) { return from + qRound((to - from) * 0.6); };
        EXPECT_EQ(read("developerBadgeText"),
                  dark ? QColor(lean(purple.red(), text.red()), lean(purple.green(), text.green()),
                                lean(purple.blue(), text.blue()))
                       : purple);
    }
    EXPECT_NE(read("hintBackdrop"), seeThrough(AppColors::light().background, 0.55f))
        << "the view's colour changed with the theme";
}

} // namespace
} // namespace zv
