#include "app/system_tray.h"
#include "support/language_scope.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace zv {
namespace {

QStringList actionTexts(const QMenu &menu) {
    QStringList texts;
    const QList<QAction *> actions = menu.actions();
    for (const QAction *action : actions) {
        if (!action->isSeparator() && action->isVisible()) {
            texts.append(action->text());
        }
    }
    return texts;
}

// The tray's menu and icon say what the runner gives them; its entries open and quit.
TEST(SystemTrayTest, TheMenuShowsTheLabelsAndTheIconTheCount) {
    int opened = 0;
    int quit = 0;
    SystemTray tray([&] { ++opened; }, [&] { ++quit; });
    const qint64 plainIcon = tray.icon().icon().cacheKey();

    tray.show(QStringLiteral("เปิด ZaviVari"), QStringLiteral("ออกจาก ZaviVari"), QString(), 0);
    EXPECT_EQ(actionTexts(tray.menu()),
              (QStringList{QStringLiteral("เปิด ZaviVari"), QStringLiteral("ออกจาก ZaviVari")}));
    EXPECT_EQ(tray.icon().icon().cacheKey(), plainIcon);

    tray.show(QStringLiteral("เปิด ZaviVari"), QStringLiteral("ออกจาก ZaviVari"),
              QStringLiteral("ยังไม่ได้อ่าน 3"), 3);
    EXPECT_EQ(actionTexts(tray.menu()),
              (QStringList{QStringLiteral("เปิด ZaviVari"), QStringLiteral("ยังไม่ได้อ่าน 3"),
                           QStringLiteral("ออกจาก ZaviVari")}));
    EXPECT_TRUE(tray.icon().toolTip().contains(QStringLiteral("ยังไม่ได้อ่าน 3")));
    EXPECT_NE(tray.icon().icon().cacheKey(), plainIcon);
    // The unread line is information, not an action.
    EXPECT_FALSE(tray.menu().actions().at(1)->isEnabled());

    tray.menu().actions().first()->trigger();
    EXPECT_EQ(opened, 1);
    emit tray.icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(opened, 2);
    tray.menu().actions().last()->trigger();
    EXPECT_EQ(quit, 1);
}

} // namespace
} // namespace zv

// The tray needs a QApplication, which no other suite makes.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
