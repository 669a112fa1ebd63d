/*
 * Checks the way from a shared geo address to a drawn map: parsing and writing coordinates, the
 * distance text, Web Mercator pixels, the tiles for a view and their dark colours. The functions
 * under test are called directly with values and give a result back, so no server or clock is
 * needed; only the distance text depends on the current language. Exact strings are compared where
 * text leaves the program, and small tolerances are used where trigonometry is involved.
 */
#include "media/geo_location.h"
#include "media/map_tiles.h"
#include "services/l10n.h"
#include "support/language_scope.h"

#include <QImage>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace zv {
namespace {

TEST(GeoLocationTest, GeoUrisGiveAPointOnlyWhenBothNumbersAreInRange) {
    struct Case {
        const char *uri;
        std::optional<GeoPoint> expected;
    };
    // The limits themselves, 90 and 180, are valid. Parameters after a semicolon are ignored, but
    // a third number, an altitude, makes the address invalid. nan, inf and 1e400, which is too
    // large for a double, must not get through as coordinates.
    const Case cases[] = {
        {"geo:13.7563,100.5018;u=5", GeoPoint{13.7563, 100.5018}},
        {"geo:13.7563,100.5018", GeoPoint{13.7563, 100.5018}},
        {"geo:-90,-180", GeoPoint{-90, -180}},
        {"geo:90,180;crs=wgs84", GeoPoint{90, 180}},
        {"geo:13.7563", std::nullopt},
        {"geo:13.7563,100.5018,12", std::nullopt},
        {"https://maps.example/?q=13.7563,100.5018", std::nullopt},
        {"geo:91,100", std::nullopt},
        {"geo:-90.5,100", std::nullopt},
        {"geo:13,180.001", std::nullopt},
        {"geo:nan,100", std::nullopt},
        {"geo:inf,100", std::nullopt},
        {"geo:13,1e400", std::nullopt},
        {"geo:abc,100", std::nullopt},
        {"geo:,100", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(parseGeoUri(QString::fromLatin1(c.uri)), c.expected);
    }
}

TEST(GeoLocationTest, NumbersAreWrittenShortestWithAPoint) {
    EXPECT_EQ(geoUri({13.7563309, 100.0}, 12.5), QStringLiteral("geo:13.7563309,100.0;u=12.5"));
    EXPECT_EQ(geoUri({13.7563309, 100.0}), QStringLiteral("geo:13.7563309,100.0"));
    // This value needs all 17 digits to read back as the same double, so a fixed shorter precision
    // would change it. Whole numbers keep ".0", as 100.0 shows above.
    EXPECT_EQ(geoUri({-0.1, 0.30000000000000004}), QStringLiteral("geo:-0.1,0.30000000000000004"));
    EXPECT_EQ(coordinatesForCopy({13.7563309, 100.5018}), QStringLiteral("13.7563309,100.5018"));
    EXPECT_EQ(mapsAppUri({13.7563309, 100.5018}),
              QStringLiteral("geo:13.7563309,100.5018?q=13.7563309,100.5018"));
    // The text for people has five decimals, padded with zeros, unlike the forms above that
    // programs read.
    EXPECT_EQ(coordinatesText({13.7563, 100.5018}), QStringLiteral("13.75630, 100.50180"));
}

TEST(GeoLocationTest, DistancesRoundBeforeTheUnitIsChosen) {
    struct Case {
        double metres;
        bool thai;
        const char *expected;
    };
    // 999.5 rounds to 1000 first and so is shown as 1.0 km; choosing the unit before rounding
    // would give "1000 m". 999.4 stays at 999 m. A half goes up: 250.5 becomes 251, where rounding
    // to even would give 250.
    const Case cases[] = {
        {1000, false, "1.0 km from you"},   {999.5, false, "1.0 km from you"},
        {999.4, false, "999 m from you"},   {0.4, false, "0 m from you"},
        {12345, false, "12.3 km from you"}, {1000, true, "ห่างจากคุณ 1.0 กม."},
        {250.5, true, "ห่างจากคุณ 251 ม."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.metres);
        // Needs a name: an unnamed scope would end at once and the text would be made in the
        // previous language.
        const testing::LanguageScope language(c.thai ? Language::thai : Language::english);
        EXPECT_EQ(distanceText(c.metres), QString::fromUtf8(c.expected));
    }
}

TEST(GeoLocationTest, TheHaversineDistanceUsesTheEquatorialRadius) {
    // A quarter of the equator.
    EXPECT_NEAR(distanceMetres({0, 0}, {0, 90}), 6378137.0 * M_PI / 2, 1e-3);
    // One thousandth of a degree of latitude in Bangkok, about 111 m.
    EXPECT_NEAR(distanceMetres({13.7563, 100.5018}, {13.7573, 100.5018}), 111.319, 0.001);
    EXPECT_EQ(distanceMetres({13.7563, 100.5018}, {13.7563, 100.5018}), 0);
}

TEST(MapTilesTest, WebMercatorPixelsAndTheirInverse) {
    using namespace map_tiles;
    // The world is 256 pixels wide at zoom 0 and doubles with each step, so its middle is at 128,
    // and at zoom 1 the equator lies at 256.
    EXPECT_EQ(worldPixel({0, 0}, 0), QPointF(128, 128));
    EXPECT_EQ(worldPixel({0, -180}, 1), QPointF(0, 256));
    const QPointF top = worldPixel({maxLatitude, 0}, 3);
    EXPECT_NEAR(top.y(), 0, 1e-6);
    for (const GeoPoint point :
         {GeoPoint{13.7563309, 100.5018}, GeoPoint{-33.86, 151.2}, GeoPoint{51.5, -0.12}}) {
        for (int zoom : {3, 15, 18}) {
            const GeoPoint back = pointAt(worldPixel(point, zoom), zoom);
            EXPECT_NEAR(back.latitude, point.latitude, 1e-9);
            EXPECT_NEAR(back.longitude, point.longitude, 1e-9);
        }
    }
    EXPECT_EQ(clampZoom(2), 3);
    EXPECT_EQ(clampZoom(19), 18);
    EXPECT_EQ(clampZoom(15), 15);
}

TEST(MapTilesTest, TheTilesCoverTheViewAndWrapAroundTheWorld) {
    using namespace map_tiles;
    // Bangkok at zoom 15 lies in tile 25531 / 15119.
    const QList<Tile> one = tilesCovering({13.7563, 100.5018}, 15, QSizeF(1, 1));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].x, 25531);
    EXPECT_EQ(one[0].y, 15119);

    const QList<Tile> view = tilesCovering({13.7563, 100.5018}, 15, QSizeF(320, 180));
    ASSERT_GE(view.size(), 4);
    // Positions are relative to the view's top left corner. A tile that only touches an edge shows
    // nothing, so the comparisons are strict.
    for (const Tile &tile : view) {
        EXPECT_LT(tile.position.x(), 320);
        EXPECT_GT(tile.position.x() + tileSize, 0);
        EXPECT_LT(tile.position.y(), 180);
        EXPECT_GT(tile.position.y() + tileSize, 0);
    }
    // Across the antimeridian the columns wrap; rows above the world are left out.
    const QList<Tile> edge = tilesCovering({maxLatitude, 180}, 3, QSizeF(512, 512));
    for (const Tile &tile : edge) {
        EXPECT_GE(tile.x, 0);
        EXPECT_LT(tile.x, 8);
        EXPECT_GE(tile.y, 0);
    }
    EXPECT_TRUE(tilesCovering({0, 0}, 15, QSizeF(0, 100)).isEmpty());
    EXPECT_EQ(tileUrl(QStringLiteral("https://h/otp/map/tiles/{z}/{x}/{y}.png?t=a"), one[0]),
              QStringLiteral("https://h/otp/map/tiles/15/25531/15119.png?t=a"));
}

// The dark theme's colours: light land turns dark, dark lines light, alpha stays.
TEST(MapTilesTest, TheDarkColoursOfATile) {
    QImage tile(4, 1, QImage::Format_ARGB32);
    tile.setPixel(0, 0, qRgba(255, 255, 255, 255));
    tile.setPixel(1, 0, qRgba(0, 0, 0, 255));
    // Plain inversion would turn red into cyan. The expected 255, 146, 146 is a light red, so the
    // hue stays while the lightness flips.
    tile.setPixel(2, 0, qRgba(255, 0, 0, 255));
    // Format_ARGB32 does not store colours premultiplied, so this half transparent pixel can hold
    // full blue and its colour is compared apart from its alpha.
    tile.setPixel(3, 0, qRgba(0, 0, 255, 128));
    const QImage dark = map_tiles::darkTile(tile);
    ASSERT_EQ(dark.size(), tile.size());
    EXPECT_EQ(dark.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(dark.pixel(1, 0), qRgba(255, 255, 255, 255));
    EXPECT_EQ(dark.pixel(2, 0), qRgba(255, 146, 146, 255));
    EXPECT_EQ(dark.pixel(3, 0), qRgba(218, 218, 255, 128));
}

} // namespace
} // namespace zv
