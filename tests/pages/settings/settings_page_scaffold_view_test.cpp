#include "support/quick_input.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

using testing::sendMouse;

// The frame of the settings pages, shown in a window of its own and pulled with the mouse.
class SettingsPageScaffoldViewTest : public ::testing::Test {
protected:
    std::unique_ptr<QQuickItem> show(const QVariantMap &properties) {
        QQmlComponent component(
            &engine,
            QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/components/SettingsPageScaffold.qml")));
        QVariantMap all = properties;
        all.insert(QStringLiteral("title"), QStringLiteral("Active sessions"));
        std::unique_ptr<QQuickItem> scaffold(
            qobject_cast<QQuickItem *>(component.createWithInitialProperties(all)));
        EXPECT_TRUE(scaffold) << component.errorString().toStdString();
        if (scaffold) {
            scaffold->setParentItem(window.contentItem());
            scaffold->setSize(window.size());
        }
        return scaffold;
    }

    // A press in the list's middle, a drag straight down by 200 in ten steps, the release.
    void pullDown() {
        const QPointF from(window.width() / 2.0, window.height() / 3.0);
        quint64 time = 10'000;
        ASSERT_NO_FATAL_FAILURE(sendMouse(&window, QEvent::MouseButtonPress, from, Qt::LeftButton,
                                          Qt::LeftButton, time));
        for (int i = 1; i <= 10; ++i) {
            time += 16;
            ASSERT_NO_FATAL_FAILURE(sendMouse(&window, QEvent::MouseMove,
                                              from + QPointF(0, 20.0 * i), Qt::NoButton,
                                              Qt::LeftButton, time));
        }
        time += 16;
        ASSERT_NO_FATAL_FAILURE(sendMouse(&window, QEvent::MouseButtonRelease,
                                          from + QPointF(0, 200), Qt::LeftButton, Qt::NoButton,
                                          time));
    }

    void SetUp() override {
        window.resize(400, 600);
        window.show();
    }

    QQmlEngine engine;
    QQuickWindow window;
};

TEST_F(SettingsPageScaffoldViewTest, PullingTheListDownRefreshesOnlyAPageThatCanRefresh) {
    for (const bool refreshable : {true, false}) {
        SCOPED_TRACE(refreshable ? "refreshable" : "not refreshable");
        std::unique_ptr<QQuickItem> scaffold = show({{"refreshable", refreshable}});
        ASSERT_TRUE(scaffold);
        QSignalSpy refreshed(scaffold.get(), SIGNAL(refreshRequested()));
        ASSERT_NO_FATAL_FAILURE(pullDown());
        EXPECT_EQ(refreshed.count(), refreshable ? 1 : 0);
    }
}

TEST_F(SettingsPageScaffoldViewTest, TheWideTitleTakesTwoLinesTheNarrowOne) {
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        std::unique_ptr<QQuickItem> scaffold = show({{"wide", wide}});
        ASSERT_TRUE(scaffold);
        QObject *title = scaffold->findChild<QObject *>(QStringLiteral("sheet_header_title"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->property("maximumLineCount").toInt(), wide ? 2 : 1);
        EXPECT_EQ(title->property("elide").toInt(), int(Qt::ElideRight));
    }
}

} // namespace
} // namespace zv
