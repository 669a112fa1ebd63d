#include "app/animated_views.h"
#include "app/picture_viewer_gesture.h"
#include "app/qml_views.h"
#include "app/theme.h"
#include "support/coro.h"
#include "support/lies_within.h"
#include "support/quick_input.h"

#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QUrl>
#include <QtGui/qtestsupport_gui.h>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

using testing::handlerCentroid;
using testing::liesWithin;
using testing::processEventsUntil;
using testing::sendMouse;
using testing::sendWheel;

TEST(AnimatedViewsTest, TheDotsRiseInTurnAndTheBandCrossesOnce) {
    struct DotCase {
        const char *name;
        double t;
        double lifts[3];
    };
    const DotCase dots[] = {
        // The first dot at its highest point, the second rising, the third at rest.
        {"a quarter period", 0.25, {1.0, 0.5, 0.0}},
        {"the start: all at rest", 0.0, {0.0, 0.0, 0.0}},
        {"the second at its top", 0.25 + 1.0 / 6, {0.5, 1.0, 0.5}},
        {"the first back at rest", 0.5, {0.0, std::sqrt(3.0) / 2, std::sqrt(3.0) / 2}},
    };
    for (const DotCase &c : dots) {
        SCOPED_TRACE(c.name);
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(typingDotLift(c.t, j), c.lifts[j], 1e-9) << "dot " << j;
        }
    }

    struct BandCase {
        const char *name;
        double t;
        double centre;
    };
    const BandCase bands[] = {
        {"enters at the left edge", 1.0 / 6, -1.0},
        {"crosses the middle", 1.0 / 3, 0.0},
        {"leaves at the right edge", 0.5, 1.0},
    };
    for (const BandCase &c : bands) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(shimmerBand(c.t).centre(), c.centre, 1e-9);
    }
    // Before it enters and after it has left, all of the band lies outside the child.
    EXPECT_LE(shimmerBand(0.0).end, -1.0);
    EXPECT_GE(shimmerBand(2.0 / 3).begin, 1.0);

    EXPECT_NEAR(haloShadow(0, 10).opacity, 0.06, 1e-9);
    EXPECT_NEAR(haloShadow(1, 10).opacity, 0.5, 1e-9);
    EXPECT_NEAR(haloShadow(0.5, 10).spread, 5, 1e-9);
    EXPECT_NEAR(sizeTransitionFactor(0), 0, 1e-9);
    EXPECT_NEAR(sizeTransitionFactor(1), 1, 1e-9);
}

// A picture 400 long centred at 300 in an area 600 long: zoomed to 1000 its edges stay
// outside the area (a pan of -200..200), zoomed to 500 it stays inside (-50..50).
TEST(PictureViewerGestureTest, APanKeepsThePictureWithinItsArea) {
    struct Case {
        const char *name;
        double offset;
        double extent;
        double expected;
    };
    const Case cases[] = {
        {"larger, within reach", 150, 1000, 150},   {"larger, too far right", 900, 1000, 200},
        {"larger, too far left", -900, 1000, -200}, {"smaller, within the area", -40, 500, -40},
        {"smaller, too far right", 300, 500, 50},   {"smaller, too far left", -300, 500, -50},
        {"exactly the area", 30, 600, 0},           {"not a number", std::nan(""), 1000, 0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(pannedPictureOffset(c.offset, 300, c.extent, 600), c.expected) << c.name;
    }
}

// The same picture (400 long, centred at 300 in an area 600 long) zoomed about a point: the
// point of the picture under the fingers stays under them, or follows them, as far as the
// area lets the picture go; about a point near an edge it stops at that edge.
TEST(PictureViewerGestureTest, AZoomAboutAPointKeepsThePictureWithinItsArea) {
    struct Case {
        const char *name;
        double offset;
        double fromZoom;
        double toZoom;
        double from;
        double to;
        double expected;
    };
    const Case cases[] = {
        {"about the middle", 0, 1, 2, 300, 300, 0},
        // The picture's point 100 left of its middle stays at 200: the middle goes to 500.
        {"about a point of the picture", 0, 1, 3, 200, 200, 200},
        {"about a point near the left edge", 0, 1, 2, 10, 10, 100},
        {"about a point near the right edge", 0, 1, 2, 590, 590, -100},
        {"the fingers moved towards the right edge", 0, 2, 2, 300, 900, 100},
        {"zoomed further from a pan", 100, 2, 4, 300, 300, 200},
        {"a little zoomed about a point beside it", 0, 1, 1.4, 0, 0, 20},
        // Smaller than the area once more, it comes back wholly inside it.
        {"zoomed out about the left edge", 100, 2, 1.2, 0, 0, -60},
        {"zoomed out to its fitted size", 250, 3, 1, 590, 590, 100},
        // Zoomed ten times, not forty: the middle goes 500 right, not 2000.
        {"beyond the largest zoom", 0, 1, 40, 250, 250, 450},
        {"a point that is not a number", 0, 1, 2, std::nan(""), 300, 0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(
            zoomedPictureOffset(c.offset, c.fromZoom, c.toZoom, c.from, c.to, 300, 400, 600),
            c.expected)
            << c.name;
    }
}

TEST(PictureViewerGestureTest, ZoomStopsAtTenAndOnlyAFastFlingCloses) {
    EXPECT_EQ(clampedPictureZoom(12), 10);
    EXPECT_EQ(clampedPictureZoom(0.5), 1);
    EXPECT_EQ(clampedPictureZoom(std::nan("")), 1);
    struct Case {
        const char *name;
        double speed;
        double windowHeight;
        bool closes;
    };
    const Case cases[] = {
        {"a slow drag down", 100, 600, false},
        {"exactly one and a half heights a second", 900, 600, false},
        {"just over", 901, 600, true},
        {"a fast fling up", -3000, 600, false},
        {"a window without height", 5000, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pictureViewerClosesOnFling(c.speed, c.windowHeight), c.closes);
    }
    PictureViewerGesture gesture;
    double zoom = 1;
    for (int i = 0; i < 40; ++i) {
        zoom = gesture.wheelZoom(zoom, 120);
    }
    EXPECT_EQ(zoom, 10);
    EXPECT_EQ(gesture.wheelZoom(1, -120), 1);
}

// The controller of an AnimatedItemTransition, made as QML makes it.
std::unique_ptr<ItemTransitionState> transitionState(bool shown, int duration,
                                                     bool disabled = false) {
    auto state = std::make_unique<ItemTransitionState>();
    state->classBegin();
    state->setShown(shown);
    state->setDuration(duration);
    state->setAnimationsDisabled(disabled);
    state->componentComplete();
    return state;
}

TEST(ItemTransitionStateTest, HidingDismissesOnceAfterTheReverseEnds) {
    auto state = transitionState(true, 80);
    int dismissed = 0;
    QObject::connect(state.get(), &ItemTransitionState::dismissed, [&] { ++dismissed; });
    // Shown from the start, without an animated first show: in place at once.
    EXPECT_EQ(state->value(), 1.0);
    EXPECT_TRUE(state->present());

    state->setShown(false);
    EXPECT_TRUE(state->reverse());
    EXPECT_TRUE(state->present()) << "still there while it animates out";
    EXPECT_EQ(dismissed, 0);
    ASSERT_TRUE(processEventsUntil([&] { return dismissed > 0; }));
    EXPECT_EQ(state->value(), 0.0);
    EXPECT_FALSE(state->present());
    EXPECT_EQ(dismissed, 1);

    // Shown again and hidden again: one more, not two.
    state->setShown(true);
    EXPECT_TRUE(state->present());
    ASSERT_TRUE(processEventsUntil([&] { return state->value() == 1.0; }));
    state->setShown(false);
    ASSERT_TRUE(processEventsUntil([&] { return dismissed > 1; }));
    EXPECT_EQ(dismissed, 2);
}

TEST(ItemTransitionStateTest, ShowingAgainBeforeTheEndTurnsRoundWithoutDismissing) {
    auto state = transitionState(true, 400);
    int dismissed = 0;
    QObject::connect(state.get(), &ItemTransitionState::dismissed, [&] { ++dismissed; });
    state->setShown(false);
    ASSERT_TRUE(processEventsUntil([&] { return state->value() < 0.9; }));
    ASSERT_GT(state->value(), 0.0);
    state->setShown(true);
    EXPECT_FALSE(state->reverse());
    ASSERT_TRUE(processEventsUntil([&] { return state->value() == 1.0; }));
    EXPECT_TRUE(state->present());
    EXPECT_EQ(dismissed, 0);
}

TEST(ItemTransitionStateTest, WithAnimationsDisabledItSwitchesAtOnce) {
    auto state = transitionState(true, 240, true);
    EXPECT_EQ(state->effectiveDuration(), 0);
    int dismissed = 0;
    QObject::connect(state.get(), &ItemTransitionState::dismissed, [&] { ++dismissed; });
    state->setShown(false);
    EXPECT_EQ(state->value(), 0.0);
    EXPECT_FALSE(state->present());
    // The action comes after the frame, not inside the change.
    EXPECT_EQ(dismissed, 0);
    ASSERT_TRUE(processEventsUntil([&] { return dismissed == 1; }));
    state->setShown(true);
    EXPECT_EQ(state->value(), 1.0);
    EXPECT_TRUE(state->present());

    // A hiding turned round within the same frame dismisses nothing.
    state->setShown(false);
    state->setShown(true);
    auto later = transitionState(false, 0);
    int laterDismissed = 0;
    QObject::connect(later.get(), &ItemTransitionState::dismissed, [&] { ++laterDismissed; });
    later->setShown(true);
    later->setShown(false);
    ASSERT_TRUE(processEventsUntil([&] { return laterDismissed == 1; }));
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(state->value(), 1.0);
}

// A window with the app's QML engine, for the shared components.
class SharedViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        prepareQmlEngine(engine);
        window.resize(800, 600);
        window.show();
        // The module's types are known to the engine once a view imports it.
        QQmlComponent importer(&engine);
        importer.setData("import QtQuick\nimport ZaviVari\nItem {}", QUrl());
        std::unique_ptr<QObject> imported(importer.create());
        ASSERT_TRUE(AnimatedViews::of(engine));
        AnimatedViews::of(engine)->setAnimationsDisabled(false);
    }

    std::unique_ptr<QObject> make(const QString &file, QVariantMap properties = {}) {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/") + file));
        if (component.isError()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        properties.insert(QStringLiteral("parent"),
                          QVariant::fromValue<QObject *>(window.contentItem()));
        std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
        EXPECT_TRUE(made) << component.errorString().toStdString();
        return made;
    }
    // A view of QML source text, importing the app's module.
    std::unique_ptr<QObject> makeFrom(const QByteArray &source) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport ZaviVari\n" + source, QUrl());
        if (component.isError()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            {{QStringLiteral("parent"), QVariant::fromValue<QObject *>(window.contentItem())}}));
        EXPECT_TRUE(made) << component.errorString().toStdString();
        return made;
    }
    // The object of that name under root, delegates of repeaters and popups' items too.
    template <typename T = QQuickItem>
    T *named(QObject *root, const QString &name) {
        if (T *found = root->findChild<T *>(name)) {
            return found;
        }
        QList<QQuickItem *> items;
        if (auto *item = qobject_cast<QQuickItem *>(root)) {
            items.append(item);
        }
        for (QQuickItem *item : root->findChildren<QQuickItem *>()) {
            items.append(item);
        }
        for (QQuickItem *item : items) {
            for (QQuickItem *child : item->childItems()) {
                if (child->objectName() == name) {
                    if (T *found = qobject_cast<T *>(child)) {
                        return found;
                    }
                }
                if (T *found = named<T>(child, name)) {
                    return found;
                }
            }
        }
        return nullptr;
    }

    // A mouse event at this time (ms) of the window's pointer, as the window system gives it:
    // speeds come from the times.
    void mouse(QEvent::Type type, QPoint at, quint64 time) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        ASSERT_NO_FATAL_FAILURE(sendMouse(&window, type, at, button, buttons, time));
    }
    // A press, moves of `step` every `stepMs`, and the release after the last move.
    void drag(QPoint from, QPoint step, int steps, int stepMs) {
        clock += 5000;
        ASSERT_NO_FATAL_FAILURE(mouse(QEvent::MouseButtonPress, from, clock));
        QPoint at = from;
        for (int i = 0; i < steps; ++i) {
            at += step;
            clock += stepMs;
            ASSERT_NO_FATAL_FAILURE(mouse(QEvent::MouseMove, at, clock));
        }
        clock += stepMs;
        ASSERT_NO_FATAL_FAILURE(mouse(QEvent::MouseButtonRelease, at, clock));
        QCoreApplication::processEvents();
    }
    void tap(QPoint at) {
        clock += 5000;
        ASSERT_NO_FATAL_FAILURE(mouse(QEvent::MouseButtonPress, at, clock));
        clock += 50;
        ASSERT_NO_FATAL_FAILURE(mouse(QEvent::MouseButtonRelease, at, clock));
        QCoreApplication::processEvents();
    }

    QQmlEngine engine;
    QQuickWindow window;
    quint64 clock = 1'000'000;
};

TEST_F(SharedViewsTest, TheHeadersBackButtonShowsOnlyWhenAskedAndWithoutALeadingView) {
    struct Case {
        const char *name;
        bool flag;
        bool leading;
        bool backShown;
    };
    const Case cases[] = {
        {"flag off", false, false, false},
        {"flag on", true, false, true},
        {"flag on with a leading view", true, true, false},
        {"flag off with a leading view", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray leading =
            c.leading ? "leading: Rectangle { objectName: \"mine\"; width: 20; height: 20 }\n" : "";
        auto header = makeFrom("SheetHeader { title: \"Title\"; showBackButton: " +
                               QByteArray(c.flag ? "true" : "false") + "\n" + leading + "}");
        ASSERT_TRUE(header);
        QCoreApplication::processEvents();
        auto *back = named(header.get(), QStringLiteral("sheet_header_back"));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->isVisible(), c.backShown);
        EXPECT_EQ(named(header.get(), QStringLiteral("mine")) != nullptr, c.leading);
        EXPECT_EQ(named<QObject>(header.get(), QStringLiteral("sheet_header_title"))
                      ->property("text")
                      .toString(),
                  "Title");
    }
}

TEST_F(SharedViewsTest, TrailingViewsOtherThanHeaderButtonsGetABacking) {
    auto header = makeFrom("SheetHeader { width: 400; trailing: ["
                           " HeaderIconButton { iconName: \"close\" },"
                           " Rectangle { objectName: \"chip\"; width: 30; height: 20 } ] }");
    ASSERT_TRUE(header);
    QCoreApplication::processEvents();
    auto *chip = named(header.get(), QStringLiteral("chip"));
    ASSERT_TRUE(chip);
    // The chip is the last view, 16 from the right edge.
    EXPECT_DOUBLE_EQ(chip->mapToItem(qobject_cast<QQuickItem *>(header.get()), QPointF()).x() +
                         chip->width(),
                     400 - 16);
    int backings = 0;
    for (QQuickItem *item : qobject_cast<QQuickItem *>(header.get())->childItems()) {
        if (item->objectName() == QStringLiteral("sheet_header_backing") && item->isVisible()) {
            ++backings;
            EXPECT_GT(item->width(), chip->width());
        }
    }
    EXPECT_EQ(backings, 1);
}

TEST_F(SharedViewsTest, TheBackButtonAsksToGoBack) {
    auto header = makeFrom("SheetHeader { property int backs: 0; showBackButton: true;"
                           " onBackRequested: backs++ }");
    ASSERT_TRUE(header);
    auto *back = named(header.get(), QStringLiteral("sheet_header_back"));
    ASSERT_TRUE(back);
    QMetaObject::invokeMethod(back, "clicked");
    EXPECT_EQ(header->property("backs").toInt(), 1);
}

TEST_F(SharedViewsTest, AHeaderButtonsTipGoesWithAPressAndComesBackOnTheNextVisit) {
    auto button = makeFrom("import QtQuick.Controls\n"
                           "HeaderIconButton { x: 100; y: 100; width: 40; height: 40;"
                           " iconName: \"call\"; tip: \"Call\"; hoverEnabled: true;"
                           " readonly property bool tipShown: ToolTip.visible }");
    ASSERT_TRUE(button);
    const auto tipShown = [&] { return button->property("tipShown").toBool(); };
    // The pointer passing over with no button held.
    const auto moveTo = [&](QPoint at) {
        clock += 100;
        sendMouse(&window, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, clock);
    };
    moveTo({10, 10});
    moveTo({120, 120});
    ASSERT_TRUE(processEventsUntil([&] { return tipShown(); }));
    // The press opens something over the button, which never hears the pointer leave.
    tap({120, 120});
    moveTo({122, 121});
    EXPECT_FALSE(tipShown());
    moveTo({10, 10});
    moveTo({120, 120});
    EXPECT_TRUE(processEventsUntil([&] { return tipShown(); }));
}

TEST_F(SharedViewsTest, ThePictureViewerZoomsToTenTimesAndClosesOnAFastFlingOnly) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(file));
    auto viewer = make(QStringLiteral("components/PictureViewer.qml"),
                       {{QStringLiteral("source"), QUrl::fromLocalFile(file).toString()}});
    ASSERT_TRUE(viewer);
    QMetaObject::invokeMethod(viewer.get(), "open");
    auto *picture = named(viewer.get(), QStringLiteral("picture_viewer_picture"));
    ASSERT_TRUE(picture);
    ASSERT_TRUE(processEventsUntil([&] {
        return viewer->property("opened").toBool() &&
               picture->property("status").toInt() == 1 /* Image.Ready */;
    }));
    const QPoint centre(400, 300);

    // The wheel zooms in, and stops at ten times.
    for (int i = 0; i < 30; ++i) {
        ASSERT_NO_FATAL_FAILURE(sendWheel(&window, centre, 120));
    }
    EXPECT_DOUBLE_EQ(viewer->property("zoom").toDouble(), 10.0);
    for (int i = 0; i < 60; ++i) {
        ASSERT_NO_FATAL_FAILURE(sendWheel(&window, centre, -120));
    }
    EXPECT_DOUBLE_EQ(viewer->property("zoom").toDouble(), 1.0);

    // A tap on the picture does nothing.
    tap(centre);
    EXPECT_TRUE(viewer->property("visible").toBool());

    // A slow drag down (100 px a second in a window 600 high) keeps it open.
    drag(centre, QPoint(0, 10), 15, 100);
    EXPECT_NEAR(viewer->property("endSpeed").toDouble(), 100, 10);
    EXPECT_TRUE(viewer->property("visible").toBool());
    // Not zoomed in: the picture goes back to the middle.
    EXPECT_EQ(picture->y(), 0);
    EXPECT_EQ(picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height())),
              QRectF(0, 0, 800, 600));

    // A fast fling down (4,000 px a second) closes it.
    drag(centre, QPoint(0, 40), 6, 10);
    EXPECT_GT(viewer->property("endSpeed").toDouble(), 1.5 * window.height());
    ASSERT_TRUE(processEventsUntil([&] { return !viewer->property("visible").toBool(); }));
}

// Two fingers spread on the viewer zoom the picture about their midpoint, and moved together
// they take it along; spread beside the picture or near an edge, moved towards a corner and then
// dragged far with the mouse, it never leaves the window: larger than the window it covers it,
// smaller it lies in it. Zoomed back out, it is the fitted picture again.
TEST_F(SharedViewsTest, ThePictureViewersPinchedAndDraggedPictureStaysWithinTheWindow) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(file));
    auto viewer = make(QStringLiteral("components/PictureViewer.qml"),
                       {{QStringLiteral("source"), QUrl::fromLocalFile(file).toString()}});
    ASSERT_TRUE(viewer);
    QMetaObject::invokeMethod(viewer.get(), "open");
    auto *picture = named(viewer.get(), QStringLiteral("picture_viewer_picture"));
    auto *pinch = named<QObject>(viewer.get(), QStringLiteral("picture_viewer_pinch"));
    ASSERT_TRUE(picture);
    ASSERT_TRUE(pinch);
    ASSERT_TRUE(processEventsUntil([&] {
        return viewer->property("opened").toBool() &&
               picture->property("status").toInt() == 1 /* Image.Ready */;
    }));
    // Where the picture itself is drawn in the window, within its item.
    const auto drawn = [&] {
        const qreal paintedWidth = picture->property("paintedWidth").toReal();
        const qreal paintedHeight = picture->property("paintedHeight").toReal();
        return picture->mapRectToScene(QRectF((picture->width() - paintedWidth) / 2,
                                              (picture->height() - paintedHeight) / 2, paintedWidth,
                                              paintedHeight));
    };
    const QRectF windowRect(0, 0, window.width(), window.height());
    const QRectF fitted(0, 100, 800, 400);
    ASSERT_EQ(drawn(), fitted);
    const auto zoom = [&] { return viewer->property("zoom").toDouble(); };
    static QPointingDevice *const touch = QTest::createTouchDevice();

    struct Case {
        const char *name;
        QPointF at;     // the fingers' midpoint at the start
        QPointF gap;    // each finger's distance from it then, one either way
        QPointF spread; // how much further apart each finger moves, the midpoint held
        QPointF by;     // how far both move together after that
        // Far enough from the edges that the picture's point under the fingers stays under
        // them all along.
        bool follows;
    };
    const Case cases[] = {
        {"spread on the picture beside its middle, then moved a little", QPointF(450, 330),
         QPointF(20, 0), QPointF(60, 0), QPointF(40, 20), true},
        {"spread on the backdrop above the picture", QPointF(400, 30), QPointF(20, 0),
         QPointF(90, 0), QPointF(), false},
        {"spread at the left edge", QPointF(16, 300), QPointF(0, 20), QPointF(0, 90), QPointF(),
         false},
        {"spread on the backdrop by the bottom right corner", QPointF(700, 540), QPointF(0, 10),
         QPointF(0, 45), QPointF(), false},
        {"spread, then moved towards the top left corner", QPointF(400, 300), QPointF(20, 0),
         QPointF(90, 0), QPointF(-270, -220), false},
        // Upwards: the touch screen's moves come at the test's own pace, and one as fast
        // downwards would close the viewer.
        {"spread at the bottom, then moved far up", QPointF(400, 480), QPointF(20, 0),
         QPointF(90, 0), QPointF(0, -440), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        constexpr int steps = 10;
        // Where a finger (side -1 or 1) is at a step: spreading in the first ten, moving in the
        // next ten.
        const auto finger = [&](int step, qreal side) {
            const qreal spread = qreal(std::min(step, steps)) / steps;
            const qreal moved = qreal(std::max(step - steps, 0)) / steps;
            return (c.at + c.by * moved + (c.gap + c.spread * spread) * side).toPoint();
        };
        const auto midpoint = [&](int step) {
            return QPointF(finger(step, -1) + finger(step, 1)) / 2;
        };
        // The picture's point under the fingers as they touch it.
        const QPointF touched = picture->mapFromScene(midpoint(0));
        QTest::touchEvent(&window, touch)
            .press(0, finger(0, -1), &window)
            .press(1, finger(0, 1), &window);
        const int last = c.by.isNull() ? steps : 2 * steps;
        for (int step = 1; step <= last; ++step) {
            QTest::touchEvent(&window, touch)
                .move(0, finger(step, -1), &window)
                .move(1, finger(step, 1), &window);
            ASSERT_TRUE(processEventsUntil([&] {
                return (handlerCentroid(pinch) - midpoint(step)).manhattanLength() < 1;
            })) << "step "
                << step;
            const QRectF shown = drawn();
            EXPECT_TRUE(liesWithin(shown, windowRect))
                << "step " << step << ": " << shown.x() << "," << shown.y() << " " << shown.width()
                << "x" << shown.height();
            if (c.follows) {
                const QPointF under = picture->mapFromScene(midpoint(step));
                EXPECT_LT((under - touched).manhattanLength(), 1)
                    << "step " << step << ": " << under.x() << "," << under.y() << " for "
                    << touched.x() << "," << touched.y();
            }
        }
        QTest::touchEvent(&window, touch)
            .release(0, finger(last, -1), &window)
            .release(1, finger(last, 1), &window);
        ASSERT_TRUE(processEventsUntil([&] { return !pinch->property("active").toBool(); }));
        // The pinch starts once the fingers have moved a little: it zooms from there.
        EXPECT_GT(zoom(), 1.2) << "the fingers zoomed it";
        EXPECT_TRUE(viewer->property("visible").toBool()) << "a pinch is no tap";
        const QRectF pinched = drawn();
        EXPECT_TRUE(liesWithin(pinched, windowRect)) << pinched.x() << "," << pinched.y() << " "
                                                     << pinched.width() << "x" << pinched.height();

        // Dragged slowly far to the top left and then far to the bottom right with the mouse,
        // it goes as far as the window lets it and no further.
        const QPoint middle(400, 300);
        for (const QPoint step : {QPoint(-200, -150), QPoint(200, 150)}) {
            const QRectF before = drawn();
            ASSERT_NO_FATAL_FAILURE(drag(middle, step, 10, 1000));
            ASSERT_TRUE(viewer->property("visible").toBool()) << "a slow drag keeps it open";
            const QRectF after = drawn();
            EXPECT_TRUE(liesWithin(after, windowRect))
                << after.x() << "," << after.y() << " " << after.width() << "x" << after.height();
            EXPECT_EQ(after.size(), before.size());
            EXPECT_GE((after.center().x() - before.center().x()) * step.x(), 0);
            EXPECT_GE((after.center().y() - before.center().y()) * step.y(), 0);
        }

        // Zoomed back out, it is the fitted picture again.
        for (int notch = 0; notch < 20; ++notch) {
            ASSERT_NO_FATAL_FAILURE(sendWheel(&window, middle, -120));
        }
        ASSERT_TRUE(processEventsUntil([&] { return zoom() == 1; }));
        EXPECT_EQ(drawn(), fitted);
    }
}

TEST_F(SharedViewsTest, ATapBesideThePictureOrEscapeClosesTheViewer) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture.png"));
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(file));
    auto viewer = make(QStringLiteral("components/PictureViewer.qml"),
                       {{QStringLiteral("source"), QUrl::fromLocalFile(file).toString()}});
    ASSERT_TRUE(viewer);
    QMetaObject::invokeMethod(viewer.get(), "open");
    auto *picture = named(viewer.get(), QStringLiteral("picture_viewer_picture"));
    ASSERT_TRUE(processEventsUntil([&] {
        return viewer->property("opened").toBool() && picture->property("status").toInt() == 1;
    }));
    // The picture is fitted: 800 x 400 in the middle of the 800 x 600 window.
    tap(QPoint(400, 60));
    ASSERT_TRUE(processEventsUntil([&] { return !viewer->property("visible").toBool(); }));

    // Escape closes it too.
    QMetaObject::invokeMethod(viewer.get(), "open");
    ASSERT_TRUE(processEventsUntil([&] { return viewer->property("opened").toBool(); }));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &escape);
    ASSERT_TRUE(processEventsUntil([&] { return !viewer->property("visible").toBool(); }));
}

TEST_F(SharedViewsTest, AHiddenTransitionCallsItsDismissedActionOnceItHasRunOut) {
    auto view = makeFrom("AnimatedItemTransition { property int dismissals: 0; duration: 60;"
                         " kind: 2; sizeAnimation: true; onDismissed: dismissals++;"
                         " Rectangle { objectName: \"child\"; width: 100; height: 40 } }");
    ASSERT_TRUE(view);
    auto *transition = qobject_cast<QQuickItem *>(view.get());
    ASSERT_TRUE(processEventsUntil([&] { return transition->implicitHeight() == 40; }));
    view->setProperty("shown", false);
    auto *child = named(view.get(), QStringLiteral("animated_item_child"));
    EXPECT_FALSE(child->isEnabled()) << "no taps while it goes";
    ASSERT_TRUE(processEventsUntil([&] { return view->property("dismissals").toInt() == 1; }));
    EXPECT_EQ(transition->implicitHeight(), 0);
    EXPECT_FALSE(child->isVisible());

    // Shown again before the end: turned round, nothing dismissed.
    view->setProperty("duration", 600);
    view->setProperty("shown", true);
    ASSERT_TRUE(processEventsUntil([&] { return view->property("value").toDouble() == 1.0; }));
    view->setProperty("shown", false);
    ASSERT_TRUE(processEventsUntil([&] { return view->property("value").toDouble() < 0.9; }));
    view->setProperty("shown", true);
    ASSERT_TRUE(processEventsUntil([&] { return view->property("value").toDouble() == 1.0; }));
    EXPECT_EQ(view->property("dismissals").toInt(), 1);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(transition->implicitHeight(), 40);
}

// A slide reveals its child fading in as it comes in from its width to the right, over the
// whole duration, and fades it out again as it goes.
TEST_F(SharedViewsTest, ASlideRevealFadesItsChildInAndOut) {
    auto view = makeFrom("AnimatedItemTransition { width: 100; kind: 3; duration: 400;"
                         " animateFirstShow: true;"
                         " Rectangle { width: 100; height: 40 } }");
    ASSERT_TRUE(view);
    QQuickItem *child = named(view.get(), QStringLiteral("animated_item_child"));
    ASSERT_TRUE(child);
    QList<double> opacities{child->opacity()};
    QObject::connect(child, &QQuickItem::opacityChanged,
                     [&] { opacities.append(child->opacity()); });
    ASSERT_TRUE(processEventsUntil([&] { return view->property("value").toDouble() == 1.0; }));
    EXPECT_EQ(opacities.first(), 0.0) << "hidden at the start";
    EXPECT_EQ(opacities.last(), 1.0);
    EXPECT_GE(opacities.size(), 4) << "it rose frame by frame, not at once";
    EXPECT_TRUE(std::is_sorted(opacities.cbegin(), opacities.cend()));

    // Turned round, it starts from where it stands: no flash to the end first.
    opacities = {child->opacity()};
    view->setProperty("shown", false);
    ASSERT_TRUE(processEventsUntil([&] { return !view->property("present").toBool(); }));
    EXPECT_EQ(opacities.last(), 0.0);
    EXPECT_GE(opacities.size(), 4) << "it fell frame by frame, not at once";
    EXPECT_TRUE(std::is_sorted(opacities.crbegin(), opacities.crend()));
}

// The scale kind grows its child around the alignment: from the top left corner, that corner
// stays where it is while the rest comes in.
TEST_F(SharedViewsTest, AScaleTransitionGrowsItsChildAroundItsAlignment) {
    auto view = makeFrom("AnimatedItemTransition { width: 100; kind: 1; duration: 2000;"
                         " alignment: Item.TopLeft;"
                         " Rectangle { width: 100; height: 40 } }");
    ASSERT_TRUE(view);
    QQuickItem *child = named(view.get(), QStringLiteral("animated_item_child"));
    ASSERT_TRUE(child);
    view->setProperty("shown", false);
    ASSERT_TRUE(processEventsUntil([&] { return child->scale() < 0.99; }));
    EXPECT_GE(child->scale(), 0.96);
    const QRectF box = child->mapRectToItem(qobject_cast<QQuickItem *>(view.get()),
                                            QRectF(0, 0, child->width(), child->height()));
    EXPECT_NEAR(box.left(), 0, 1e-9);
    EXPECT_NEAR(box.top(), 0, 1e-9);
    EXPECT_LT(box.width(), 100);
}

TEST_F(SharedViewsTest, WithAnimationsDisabledTheViewsStandStill) {
    AnimatedViews::of(engine)->setAnimationsDisabled(true);
    auto transition = makeFrom("AnimatedItemTransition { property int dismissals: 0;"
                               " onDismissed: dismissals++;"
                               " Rectangle { width: 100; height: 40 } }");
    ASSERT_TRUE(transition);
    transition->setProperty("shown", false);
    EXPECT_EQ(transition->property("value").toDouble(), 0.0) << "zero duration";
    EXPECT_FALSE(transition->property("present").toBool());
    ASSERT_TRUE(
        processEventsUntil([&] { return transition->property("dismissals").toInt() == 1; }));

    auto halo = makeFrom("PulsingHalo { spread: 10; Rectangle { width: 40; height: 40 } }");
    ASSERT_TRUE(halo);
    EXPECT_FALSE(named(halo.get(), QStringLiteral("pulsing_halo_shadow"))->isVisible());

    auto dots = make(QStringLiteral("components/TypingDots.qml"), {{"running", true}});
    ASSERT_TRUE(dots);
    EXPECT_FALSE(dots->property("animating").toBool());
    EXPECT_EQ(dots->property("phase").toDouble(), 0.0);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(named(dots.get(), QStringLiteral("typing_dot_shape_%1").arg(j))->y(),
                  dots->property("dotSize").toDouble());
    }

    auto sweep = makeFrom("ShimmerSweep { id: s; width: 200; height: 20\n"
                          "ShimmerShape { sweep: s; width: 100; height: 10 } }");
    ASSERT_TRUE(sweep);
    EXPECT_FALSE(sweep->property("animating").toBool());
    EXPECT_FALSE(named(sweep.get(), QStringLiteral("shimmer_band"))->isVisible());

    // Allowed again: the loops run.
    AnimatedViews::of(engine)->setAnimationsDisabled(false);
    EXPECT_TRUE(named(halo.get(), QStringLiteral("pulsing_halo_shadow"))->isVisible());
    EXPECT_TRUE(dots->property("animating").toBool());
    EXPECT_TRUE(named(sweep.get(), QStringLiteral("shimmer_band"))->isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return dots->property("phase").toDouble() > 0; }));
}

TEST_F(SharedViewsTest, AtAQuarterPeriodTheFirstDotIsAtItsTop) {
    auto dots = make(QStringLiteral("components/TypingDots.qml"),
                     {{"running", false}, {"dotSize", 8}, {"phase", 0.25}});
    ASSERT_TRUE(dots);
    const auto y = [&](int j) {
        return named(dots.get(), QStringLiteral("typing_dot_shape_%1").arg(j))->y();
    };
    // A dot's rest is a dot size below the top of its slot.
    EXPECT_NEAR(y(0), 0.0, 1e-9);
    EXPECT_NEAR(y(1), 4.0, 1e-9);
    EXPECT_NEAR(y(2), 8.0, 1e-9);
    EXPECT_EQ(qobject_cast<QQuickItem *>(dots.get())->implicitHeight(), 24);
    EXPECT_EQ(qobject_cast<QQuickItem *>(dots.get())->implicitWidth(), 36);
}

TEST(AnimatedViewsTest, TheBandLightsEachShapeWhereItCrossesIt) {
    // A sweep 200 wide; at t = 1/6 the band runs from alignment -2 to 0, brightest at the
    // left edge; at t = 1/3 it spans the whole width, brightest in the middle.
    struct Case {
        const char *name;
        double t;
        double left;
        double width;
        ShimmerStop stops[5];
    };
    const Case cases[] = {
        {"entering: a shape at the left edge",
         1.0 / 6,
         0,
         40,
         {{0, 1}, {0, 1}, {0, 1}, {1, 0.6}, {1, 0.6}}},
        {"entering: a shape on the right is dark",
         1.0 / 6,
         150,
         50,
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}}},
        {"the middle: a shape across it",
         1.0 / 3,
         50,
         100,
         {{0, 0.5}, {0, 0.5}, {0.5, 1}, {1, 0.5}, {1, 0.5}}},
        {"the middle: a shape at the right edge",
         1.0 / 3,
         160,
         40,
         {{0, 0.4}, {0, 0.4}, {0, 0.4}, {1, 0}, {1, 0}}},
        {"gone: nothing lit", 0.75, 0, 200, {{0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto stops = shimmerShapeStops(c.t, c.left, c.width, 200);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(stops[i].position, c.stops[i].position, 1e-9) << "stop " << i;
            EXPECT_NEAR(stops[i].strength, c.stops[i].strength, 1e-9) << "stop " << i;
        }
    }
    EXPECT_NEAR(shimmerBandStrength(1.0 / 3, 0), 1, 1e-9);
    EXPECT_NEAR(shimmerBandStrength(1.0 / 3, -1), 0, 1e-9);
    EXPECT_NEAR(shimmerBandStrength(1.0 / 3, 1.5), 0, 1e-9);
}

TEST_F(SharedViewsTest, TheShimmerLightsOnlyThePlaceholderShapes) {
    auto sweep = makeFrom("ShimmerSweep { id: s; width: 200; height: 40; running: false;"
                          " phase: 1 / 6\n"
                          "ShimmerShape { objectName: \"left\"; sweep: s; width: 40; height: 10 }\n"
                          "ShimmerShape { objectName: \"right\"; sweep: s; x: 150; width: 50;"
                          " height: 10; radius: 5 } }");
    ASSERT_TRUE(sweep);
    // Stopped: no band on any shape.
    EXPECT_FALSE(named(named(sweep.get(), QStringLiteral("left")), QStringLiteral("shimmer_band"))
                     ->isVisible());
    sweep->setProperty("running", true);
    auto *left = named(sweep.get(), QStringLiteral("left"));
    auto *right = named(sweep.get(), QStringLiteral("right"));
    ASSERT_TRUE(left && right);
    // The band is drawn within each shape's own outline, not over the sweep as a whole.
    auto *band = named(right, QStringLiteral("shimmer_band"));
    ASSERT_TRUE(band);
    EXPECT_TRUE(band->isVisible());
    EXPECT_EQ(band->parentItem(), right);
    EXPECT_EQ(band->property("radius").toDouble(), 5.0);
    EXPECT_EQ(band->width(), 50);
    // Each shape's stops follow the sweep's phase at the shape's own place in it.
    ASSERT_TRUE(processEventsUntil([&] { return sweep->property("phase").toDouble() > 0; }));
    const double phase = sweep->property("phase").toDouble();
    const struct {
        QQuickItem *shape;
        double left;
        double width;
    } shapes[] = {{left, 0, 40}, {right, 150, 50}};
    for (const auto &shape : shapes) {
        const QVariantList stops = shape.shape->property("stops").toList();
        const auto expected = shimmerShapeStops(phase, shape.left, shape.width, 200);
        ASSERT_EQ(stops.size(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(stops[i].toMap().value("position").toDouble(), expected[i].position, 1e-9);
            EXPECT_NEAR(stops[i].toMap().value("strength").toDouble(), expected[i].strength, 1e-9);
        }
    }
}

TEST_F(SharedViewsTest, TheProgressBoxShowsTheCallersViewOrASpinner) {
    auto plain = makeFrom("ProgressBox { width: 100; height: 60 }");
    ASSERT_TRUE(plain);
    auto *indicator = named(plain.get(), QStringLiteral("progress_box_indicator"));
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isVisible());
    // The platform's circular indicator: 36 across, a stroke of 2, turning.
    EXPECT_EQ(indicator->width(), 36);
    EXPECT_EQ(indicator->height(), 36);
    EXPECT_EQ(indicator->property("strokeWidth").toInt(), 2);
    // A smaller box keeps it inside.
    auto small = makeFrom("ProgressBox { width: 20; height: 20 }");
    ASSERT_TRUE(small);
    EXPECT_EQ(named(small.get(), QStringLiteral("progress_box_indicator"))->width(), 20);
    EXPECT_TRUE(indicator->property("spinning").toBool());
    EXPECT_EQ(qobject_cast<QQuickItem *>(makeFrom("ProgressBox {}").get())->implicitWidth(), 36);
    EXPECT_DOUBLE_EQ(indicator->x() + indicator->width() / 2, 50);
    EXPECT_DOUBLE_EQ(indicator->y() + indicator->height() / 2, 30);

    auto custom = makeFrom("ProgressBox { builder: Component { Rectangle { objectName:"
                           " \"mine\"; implicitWidth: 30; implicitHeight: 10 } } }");
    ASSERT_TRUE(custom);
    EXPECT_FALSE(named(custom.get(), QStringLiteral("progress_box_indicator"))->isVisible());
    EXPECT_TRUE(named(custom.get(), QStringLiteral("mine")));
}

TEST_F(SharedViewsTest, ACreateOnceBuilderKeepsItsObjectWhileTheKeyStays) {
    auto view =
        makeFrom("Item { id: view; property string room: \"!a\"; property int counter: 1\n"
                 " property int made: 0; property int disposals: 0; property string lastDisposed\n"
                 " property alias builder: builder\n"
                 " Component { id: thing; QtObject { property string key\n"
                 "   function dispose() { view.disposals++; view.lastDisposed = key } } }\n"
                 " CreateOnceBuilder { id: builder; key: view.room + \"/\" + view.counter\n"
                 "   create: () => { view.made++; return thing.createObject(view, {key: "
                 "builder.key}) } } }");
    ASSERT_TRUE(view);
    auto *builder = qvariant_cast<QObject *>(view->property("builder"));
    ASSERT_TRUE(builder);
    const auto held = [&] { return qvariant_cast<QObject *>(builder->property("object")); };
    ASSERT_TRUE(held());
    EXPECT_EQ(held()->property("key").toString(), "!a/1");
    EXPECT_EQ(view->property("made").toInt(), 1);

    // Rebuilds with the same key keep the object.
    QPointer<QObject> first = held();
    view->setProperty("width", 300);
    view->setProperty("counter", 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(held(), first.data());
    EXPECT_EQ(view->property("made").toInt(), 1);

    // Both parts of the key change: one new object for the settled key, the old one disposed.
    view->setProperty("room", "!b");
    view->setProperty("counter", 2);
    ASSERT_TRUE(processEventsUntil([&] { return held() && held() != first.data(); }));
    EXPECT_EQ(held()->property("key").toString(), "!b/2");
    EXPECT_EQ(view->property("made").toInt(), 2) << "no object for a half-changed key";
    EXPECT_EQ(view->property("disposals").toInt(), 1);
    EXPECT_EQ(view->property("lastDisposed").toString(), "!a/1");
    ASSERT_TRUE(processEventsUntil([&] { return first.isNull(); }));

    // Not allowed: none held; allowed again: a new one.
    builder->setProperty("enabled", false);
    EXPECT_FALSE(held());
    EXPECT_EQ(view->property("disposals").toInt(), 2);
    builder->setProperty("enabled", true);
    ASSERT_TRUE(held());
    EXPECT_EQ(view->property("made").toInt(), 3);

    // The object goes with the view.
    QPointer<QObject> last = held();
    view.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(last.isNull());
}

// A switch is a white thumb on a track of the primary colour when on and of the theme's off
// colour when off, with nothing drawn round the track.
TEST_F(SharedViewsTest, ASwitchIsAWhiteThumbOnATrackOfItsState) {
    AnimatedViews::of(engine)->setAnimationsDisabled(true);
    Theme *theme = Theme::of(engine);
    auto control = makeFrom("AppSwitch { x: 20; y: 20 }");
    ASSERT_TRUE(control);
    const auto pixel = [&](int x, int y) {
        return QColor(window.grabWindow().pixel(20 + x, 20 + y)).name();
    };
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        control->setProperty("checked", on);
        ASSERT_NO_FATAL_FAILURE(testing::waitUntilPlaced(&window));
        const QString track = (on ? theme->primary() : theme->switchTrackOff()).name();
        // The thumb stands at the end of its state, the track shows at the other.
        const int thumbX = on ? 32 : 12;
        const int trackX = on ? 8 : 36;
        EXPECT_EQ(pixel(thumbX, 12), QStringLiteral("#ffffff"));
        EXPECT_EQ(pixel(trackX, 12), track);
        EXPECT_EQ(pixel(22, 1), track) << "the track's edge has no outline";
    }
}

// The software renderer draws no shader effects: the logo, a frosted panel and a raised
// surface's shadow build there without loading the effects, so Qt5Compat's shader compiler is
// never mapped; the logo keeps its square picture and the panel its fill.
TEST_F(SharedViewsTest, TheSoftwareRendererLoadsNoShaderEffects) {
    ASSERT_EQ(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    auto views = makeFrom("Item { AppLogo { size: 56 }\n"
                          "FrostedPanel { width: 100; height: 40; elevated: true;"
                          " backdrop: back }\n"
                          "Rectangle { id: back; width: 100; height: 100 }\n"
                          "ElevationShadow { elevation: 4; surfaceRadius: 18 } }");
    ASSERT_TRUE(views);
    ASSERT_NO_FATAL_FAILURE(testing::waitUntilPlaced(&window));
    QList<QQuickItem *> loaders = views->findChildren<QQuickItem *>();
    loaders.removeIf([](QQuickItem *item) { return !item->inherits("QQuickLoader"); });
    ASSERT_EQ(loaders.size(), 3);
    for (QQuickItem *loader : loaders) {
        const QUrl source = loader->property("source").toUrl();
        EXPECT_TRUE(source.path().contains(QStringLiteral("/components/effects/")))
            << source.toString().toStdString();
        EXPECT_FALSE(loader->property("item").value<QObject *>())
            << source.toString().toStdString();
    }
    EXPECT_TRUE(named(views.get(), QStringLiteral("app_logo_image"))->isVisible());
    EXPECT_TRUE(named(views.get(), QStringLiteral("frosted_fill"))->isVisible());
}

// A chat's running call pill is drawn in the primary colour, and in onAccent on the row of
// the chat open beside the list, whose fill is the accent.
TEST_F(SharedViewsTest, TheCallPillTakesOnAccentOnTheOpenChatsRow) {
    Theme *theme = Theme::of(engine);
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "open chat" : "other chat");
        auto pill = make(QStringLiteral("components/ActiveCallPill.qml"),
                         {{"participants", 2}, {"selected", selected}});
        ASSERT_TRUE(pill);
        auto *count = named(pill.get(), QStringLiteral("chat_list_call_participants"));
        ASSERT_TRUE(count);
        EXPECT_EQ(count->property("text").toString(), QStringLiteral("2"));
        const QColor ink = selected ? theme->onAccent() : theme->primary();
        EXPECT_EQ(count->property("color").value<QColor>(), ink);
        // Its ground is the same colour at 10 %, with corners of 14.
        const QColor ground = pill->property("color").value<QColor>();
        EXPECT_EQ(ground.rgb(), ink.rgb());
        EXPECT_NEAR(ground.alphaF(), 0.1, 0.003);
        EXPECT_EQ(pill->property("radius").toReal(), 14);
    }
}

// A chat's unread badge scales in as it comes (from 0.96, fading in) and out as it goes, keeping
// its count while it goes; a change between the dot and the pill grows its size frame by frame
// on the size curve, and a new count cross-fades with the old one; each in 150 ms. A badge
// that is there when it is made stands at once.
TEST_F(SharedViewsTest, TheUnreadBadgeScalesInAndOutAndAnimatesItsSizeAndCount) {
    auto standing = make(QStringLiteral("components/ChatUnreadBadge.qml"), {{"count", 3}});
    ASSERT_TRUE(standing);
    auto *pill = qobject_cast<QQuickItem *>(standing.get());
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->scale(), 1.0);
    EXPECT_EQ(pill->opacity(), 1.0);
    EXPECT_GE(pill->width(), 22);
    EXPECT_EQ(standing->property("animationDuration").toInt(), 150);

    auto view = make(QStringLiteral("components/ChatUnreadBadge.qml"));
    ASSERT_TRUE(view);
    auto *badge = qobject_cast<QQuickItem *>(view.get());
    EXPECT_FALSE(badge->isVisible()) << "nothing unread";

    // Marked unread: the dot scales in.
    QList<double> scales;
    QObject::connect(badge, &QQuickItem::scaleChanged, [&] { scales.append(badge->scale()); });
    QElapsedTimer clock;
    clock.start();
    view->setProperty("dot", true);
    EXPECT_TRUE(badge->isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return view->property("appearance").toDouble() == 1.0; }));
    EXPECT_GE(clock.elapsed(), 140) << "150 ms";
    ASSERT_GE(scales.size(), 3) << "it grew frame by frame";
    EXPECT_GE(scales.first(), 0.96);
    EXPECT_LT(scales.first(), 1.0);
    EXPECT_EQ(scales.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(scales.cbegin(), scales.cend()));
    EXPECT_EQ(badge->width(), 10);
    EXPECT_EQ(badge->height(), 10);
    EXPECT_TRUE(badge->clip());

    // A count: the dot grows into the pill along the size curve.
    QList<double> widths;
    QObject::connect(badge, &QQuickItem::widthChanged, [&] { widths.append(badge->width()); });
    view->setProperty("count", 3);
    view->setProperty("dot", false);
    ASSERT_TRUE(processEventsUntil([&] { return badge->height() == 20 && badge->width() == 22; }));
    ASSERT_GE(widths.size(), 3) << "it grew frame by frame";
    EXPECT_GT(widths.first(), 10);
    EXPECT_EQ(widths.last(), 22);
    EXPECT_TRUE(std::is_sorted(widths.cbegin(), widths.cend()));
    auto *count = named(view.get(), QStringLiteral("chat_unread_badge_count"));
    auto *previous = named(view.get(), QStringLiteral("chat_unread_badge_previous_count"));
    ASSERT_TRUE(count && previous);
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("3"));
    EXPECT_EQ(previous->property("text").toString(), QString()) << "a dot had no count";

    // A new count: the old one fades out as the new one fades in.
    QList<double> outgoing;
    QList<double> incoming;
    QObject::connect(previous, &QQuickItem::opacityChanged,
                     [&] { outgoing.append(previous->opacity()); });
    QObject::connect(count, &QQuickItem::opacityChanged,
                     [&] { incoming.append(count->opacity()); });
    view->setProperty("count", 4);
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("4"));
    EXPECT_EQ(previous->property("text").toString(), QStringLiteral("3"));
    ASSERT_TRUE(
        processEventsUntil([&] { return previous->property("text").toString().isEmpty(); }));
    ASSERT_GE(outgoing.size(), 3);
    ASSERT_GE(incoming.size(), 3);
    EXPECT_TRUE(std::is_sorted(outgoing.crbegin(), outgoing.crend()));
    EXPECT_TRUE(std::is_sorted(incoming.cbegin(), incoming.cend()));
    EXPECT_EQ(previous->opacity(), 0.0);
    EXPECT_EQ(count->opacity(), 1.0);

    // Read: it scales out with its count and then takes no place.
    scales.clear();
    view->setProperty("count", 0);
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("4")) << "it goes as it was";
    ASSERT_TRUE(processEventsUntil([&] { return !badge->isVisible(); }));
    ASSERT_GE(scales.size(), 3);
    EXPECT_TRUE(std::is_sorted(scales.crbegin(), scales.crend()));
    EXPECT_GE(scales.last(), 0.96);

    // Without animations every change is there at once.
    AnimatedViews::of(engine)->setAnimationsDisabled(true);
    EXPECT_EQ(view->property("animationDuration").toInt(), 0);
    view->setProperty("count", 2);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->scale(), 1.0);
    EXPECT_EQ(badge->opacity(), 1.0);
    view->setProperty("count", 25);
    EXPECT_EQ(count->property("text").toString(), QStringLiteral("25"));
    EXPECT_EQ(previous->property("text").toString(), QString());
    EXPECT_EQ(count->opacity(), 1.0);
    view->setProperty("dot", true);
    view->setProperty("count", 0);
    EXPECT_EQ(badge->width(), 10) << "the pill became the dot at once";
    view->setProperty("dot", false);
    EXPECT_FALSE(badge->isVisible());
}

} // namespace
} // namespace zv
