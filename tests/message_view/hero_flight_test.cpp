#include "app/qml_views.h"
#include "message_view/hero_flight.h"
#include "message_view/hero_tag.h"
#include "message_view/media_viewer_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>
#include <memory>

namespace zv {
namespace {

// A 100 x 50 tile at (20, 300) and the viewer's 800 x 400 picture at (100, 200): the picture
// is drawn over the tile at 0, at its place at 1, and straight between them meanwhile, either
// way. A tile or a place without a size makes no flight.
TEST(HeroFlightTest, TheFlyingPictureGoesStraightFromTheTileToItsPlace) {
    const QRectF tile(20, 300, 100, 50);
    const QRectF place(100, 200, 800, 400);
    struct Case {
        qreal progress;
        QRectF drawn;
    };
    const Case cases[] = {
        {0, tile},
        {0.5, QRectF(60, 250, 450, 225)},
        {1, place},
    };
    HeroFlight flight;
    ASSERT_TRUE(flight.start(QStringLiteral("$p"), tile, place, 0));
    EXPECT_EQ(flight.eventId(), QStringLiteral("$p"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.progress);
        flight.setProgress(c.progress);
        EXPECT_EQ(flight.rect(), c.drawn);
    }
    // Back to the tile on close: it starts at its place.
    ASSERT_TRUE(flight.start(QStringLiteral("$p"), tile, place, 1));
    EXPECT_EQ(flight.rect(), place);
    flight.setProgress(0);
    EXPECT_EQ(flight.rect(), tile);
    flight.clear();
    EXPECT_EQ(flight.eventId(), QString());
    EXPECT_EQ(flight.xScale(), 1);
    EXPECT_EQ(flight.dy(), 0);

    EXPECT_FALSE(flight.start(QStringLiteral("$p"), QRectF(), place, 0)) << "no tile on screen";
    EXPECT_FALSE(flight.start(QStringLiteral("$p"), tile, QRectF(), 0)) << "not laid out";
    EXPECT_EQ(flight.eventId(), QString());
    EXPECT_EQ(HeroFlight::duration(), 240);
}

// Tiles in a 300 px list of a 400 x 300 window: a tile on screen gives its place in the
// window, one the list is scrolled past or a hidden one gives none, and so does another
// window. The viewer holds the shown event's tile, and lets it go when it closes.
TEST(HeroFlightTest, ATileOnScreenIsWhereThePictureFliesAndIsHeldMeanwhile) {
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import ZaviVari
Flickable {
    width: 400
    height: 300
    contentHeight: 1200
    clip: true
    Item { y: 20; x: 10; width: 200; height: 100; HeroTag { objectName: "a"; anchors.fill: parent; tag: "$a" } }
    Item { y: 600; width: 200; height: 100; HeroTag { objectName: "b"; anchors.fill: parent; tag: "$b" } }
    Item { y: 150; width: 200; height: 100; visible: false; HeroTag { objectName: "c"; anchors.fill: parent; tag: "$c" } }
}
)",
                      QUrl(QStringLiteral("qrc:/hero_flight_test.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *list = qobject_cast<QQuickItem *>(root.get());
    QQuickWindow window;
    window.resize(400, 300);
    list->setParentItem(window.contentItem());
    QQuickWindow other;

    struct Case {
        const char *tag;
        QRectF rect;
    };
    const Case cases[] = {
        {"$a", QRectF(10, 20, 200, 100)},
        {"$b", QRectF()},
        {"$c", QRectF()},
        {"$none", QRectF()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(HeroTag::shownRect(&window, QString::fromLatin1(c.tag)), c.rect);
        EXPECT_EQ(HeroTag::shownRect(&other, QString::fromLatin1(c.tag)), QRectF());
    }
    // Scrolled down to it, the second tile is on screen and the first is not.
    list->setProperty("contentY", 550);
    EXPECT_EQ(HeroTag::shownRect(&window, QStringLiteral("$b")), QRectF(0, 50, 200, 100));
    EXPECT_EQ(HeroTag::shownRect(&window, QStringLiteral("$a")), QRectF());

    // The viewer over this window opens on $a, pages to $b and closes.
    auto *a = list->findChild<HeroTag *>(QStringLiteral("a"));
    auto *b = list->findChild<HeroTag *>(QStringLiteral("b"));
    ASSERT_TRUE(a && b);
    MediaViewerState state;
    state.setView(window.contentItem());
    EXPECT_EQ(state.tileRect(QStringLiteral("$b")), QRectF(0, 50, 200, 100));
    state.open({QStringLiteral("$a"), QStringLiteral("$b")}, QStringLiteral("$a"));
    EXPECT_TRUE(a->held());
    EXPECT_FALSE(b->held());
    state.showNext();
    EXPECT_FALSE(a->held());
    EXPECT_TRUE(b->held());
    state.close();
    EXPECT_FALSE(b->held());
}

} // namespace
} // namespace zv
