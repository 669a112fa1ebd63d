// The screen chooser's thumbnails: a grab scaled into 320 x 180, or none when it shows nothing
// of the screen. On an X server (app_tests.ScreenThumbnailsOnX runs this file under xvfb-run)
// the loopback engine's thumbnail shows what the screen shows.

#include "calls/loopback_call_engine.h"
#include "support/coro.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>

#include <algorithm>
#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

// Left half red, right half blue.
QImage twoHalves(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
    return image;
}

TEST(ScreenThumbnails, AGrabIsScaledIntoTheThumbnailOrIsNoneWhenItShowsNothing) {
    QImage black(800, 800, QImage::Format_RGB32);
    black.fill(Qt::black);
    QImage hiDpi = twoHalves(QSize(3840, 2160));
    hiDpi.setDevicePixelRatio(2);
    struct Case {
        const char *name;
        QImage grab;
        QSize thumbnail;
    };
    const Case cases[] = {
        {"no picture", QImage(), QSize()},
        // What the offscreen platform gives.
        {"one colour throughout", black, QSize()},
        {"a wide screen", twoHalves(QSize(1920, 1080)), QSize(320, 180)},
        {"a 5:4 screen", twoHalves(QSize(1280, 1024)), QSize(225, 180)},
        {"a high-density screen", hiDpi, QSize(320, 180)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage thumbnail = screenThumbnailOf(c.grab);
        EXPECT_EQ(thumbnail.isNull(), !c.thumbnail.isValid());
        if (!thumbnail.isNull()) {
            EXPECT_EQ(thumbnail.size(), c.thumbnail);
            EXPECT_EQ(thumbnail.devicePixelRatio(), 1.0);
            EXPECT_EQ(QColor(thumbnail.pixel(10, 90)), QColor(Qt::red));
            EXPECT_EQ(QColor(thumbnail.pixel(thumbnail.width() - 10, 90)), QColor(Qt::blue));
        }
    }
}

// The offscreen platform has no screen to picture (its grab is an uninitialised picture with
// the application's windows on it): the chooser offers each screen with the placeholder.
TEST(ScreenThumbnails, OffscreenAScreenHasNoThumbnail) {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        GTEST_SKIP() << "the offscreen platform's screens; this platform's can be grabbed";
    }
    LoopbackCallEngine engine;
    const QList<CallCaptureSource> sources = await(engine.captureSources());
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_EQ(sources.size(), screens.size());
    for (int i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(sources[i].id, QStringLiteral("screen:%1").arg(i));
        EXPECT_EQ(sources[i].name, screens[i]->name());
        EXPECT_TRUE(sources[i].screen);
        EXPECT_TRUE(sources[i].thumbnail.isNull());
    }
}

// A window that paints the two halves over the whole screen.
class HalvesWindow : public QRasterWindow {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), twoHalves(size()));
        ++paints;
    }
};

TEST(ScreenThumbnails, OnAnXServerTheThumbnailShowsWhatTheScreenShows) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X server: app_tests.ScreenThumbnailsOnX runs it under xvfb-run";
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    HalvesWindow window;
    window.setFlag(Qt::FramelessWindowHint);
    window.setGeometry(screen->geometry());
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return window.isExposed() && window.paints > 0; }));

    LoopbackCallEngine engine;
    const QList<CallCaptureSource> sources = await(engine.captureSources());
    ASSERT_EQ(sources.size(), QGuiApplication::screens().size());
    const CallCaptureSource &first = sources.at(0);
    EXPECT_EQ(first.id, QStringLiteral("screen:0"));
    EXPECT_EQ(first.name, screen->name());
    EXPECT_TRUE(first.screen);
    const QSize expected = screen->geometry().size().scaled(QSize(320, 180), Qt::KeepAspectRatio);
    ASSERT_EQ(first.thumbnail.size(), expected);
    EXPECT_EQ(QColor(first.thumbnail.pixel(10, expected.height() / 2)), QColor(Qt::red));
    EXPECT_EQ(QColor(first.thumbnail.pixel(expected.width() - 10, expected.height() / 2)),
              QColor(Qt::blue));
}

} // namespace
} // namespace zv
