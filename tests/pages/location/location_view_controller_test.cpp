#include "pages/location/location_view_controller.h"
#include "pages/location/scripted_geolocation.h"
#include "services/l10n.h"
#include "support/coro.h"
#include "support/language_scope.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using Permission = GeolocationService::Permission;
using Accuracy = GeolocationService::Accuracy;

class LocationViewControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<LocationViewController> make(GeoPoint point, QString name = {}) {
        auto view = std::make_unique<LocationViewController>(point, std::move(name), geolocation,
                                                             MapSessionRef{});
        view->setOpenExternal([this](const QUrl &url) { opened.append(url); });
        view->setCopyText([this](const QString &text) { copied.append(text); });
        return view;
    }

    std::shared_ptr<ScriptedGeolocation> geolocation = std::make_shared<ScriptedGeolocation>();
    QList<QUrl> opened;
    QStringList copied;
};

TEST_F(LocationViewControllerTest, TheTitleTheCoordinatesAndTheHandOvers) {
    const LanguageScope language(Language::english);
    const auto view = make({13.7563309, 100.5018}, QStringLiteral("  Office  "));
    EXPECT_EQ(view->title(), QStringLiteral("Office"));
    EXPECT_EQ(view->coordinatesText(), QStringLiteral("13.75633, 100.50180"));
    EXPECT_EQ(view->distanceText(), QString());
    view->copyCoordinates();
    EXPECT_EQ(copied, QStringList{QStringLiteral("13.7563309,100.5018")});
    view->openInMapsApp();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(),
              QStringLiteral("geo:13.7563309,100.5018?q=13.7563309,100.5018"));
    EXPECT_EQ(make({1, 2})->title(), QStringLiteral("Location"));
    const LanguageScope thai(Language::thai);
    EXPECT_EQ(make({1, 2})->title(), QStringLiteral("ตำแหน่ง"));
}

TEST_F(LocationViewControllerTest, MyPositionGivesTheDistanceAndMovesAReadyMap) {
    const LanguageScope language(Language::english);
    // 1000 m north of the point, on the sphere the distance is measured on.
    const double metresPerDegree = 6378137.0 * M_PI / 180;
    const GeoPoint point{13.0, 100.0};
    geolocation->answers = {DevicePosition{{13.0 + 1000 / metresPerDegree, 100.0}, 5.0}};
    const auto view = make(point);
    QSignalSpy moves(view.get(), &LocationViewController::mapMoveRequested);
    view->setMapReady(true);
    geolocation->hold = true;
    view->locateMe();
    ASSERT_TRUE(processEventsUntil([&] { return geolocation->asked.size() == 1; }));
    EXPECT_TRUE(view->locating());
    view->locateMe();
    EXPECT_EQ(geolocation->asked.size(), 1) << "the button is off while it runs";
    geolocation->gate.open();
    ASSERT_TRUE(processEventsUntil([&] { return !view->locating(); }));
    EXPECT_EQ(view->distanceText(), QStringLiteral("1.0 km from you"));
    EXPECT_EQ(geolocation->asked, QList<Accuracy>{Accuracy::high});
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves[0][2].toInt(), 15);
    {
        const LanguageScope thai(Language::thai);
        EXPECT_EQ(view->distanceText(), QStringLiteral("ห่างจากคุณ 1.0 กม."));
    }

    geolocation->hold = false;
    geolocation->answers = {DevicePosition{{13.0 + 999.4 / metresPerDegree, 100.0}, 5.0}};
    view->setMapReady(false);
    view->locateMe();
    ASSERT_TRUE(processEventsUntil([&] { return !view->locating(); }));
    EXPECT_EQ(view->distanceText(), QStringLiteral("999 m from you"));
    EXPECT_EQ(moves.count(), 1) << "a map that is not ready stays";
}

TEST_F(LocationViewControllerTest, FailuresShowAMessageBar) {
    const LanguageScope language(Language::english);
    struct Case {
        const char *name;
        bool enabled;
        Permission permission;
        Permission afterRequest;
        QString message;
    };
    const Case cases[] = {
        {"services off", false, Permission::granted, Permission::granted,
         "Location unavailable. Try again"},
        {"denied", true, Permission::denied, Permission::denied, "Allow location in Settings"},
        {"denied for ever", true, Permission::deniedForever, Permission::granted,
         "Allow location in Settings"},
        {"no position", true, Permission::granted, Permission::granted,
         "Location unavailable. Try again"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        geolocation = std::make_shared<ScriptedGeolocation>();
        geolocation->enabled = c.enabled;
        geolocation->permission = c.permission;
        geolocation->afterRequest = c.afterRequest;
        geolocation->answers = {ScriptedGeolocation::Failed{}};
        const auto view = make({13, 100});
        QSignalSpy messages(view.get(), &LocationViewController::messageShown);
        view->locateMe();
        ASSERT_TRUE(processEventsUntil([&] { return !view->locating(); }));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages[0][0].toString(), c.message);
        EXPECT_EQ(view->distanceText(), QString());
    }
}

} // namespace
} // namespace zv
