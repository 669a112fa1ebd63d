#include "pages/location/geolocation_service.h"
#include "support/coro.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace std::chrono_literals;
using testing::await;

// Sets ZV_NMEA_LOG for one scope.
class NmeaLogScope {
public:
    explicit NmeaLogScope(const QString &path) { qputenv("ZV_NMEA_LOG", path.toLocal8Bit()); }
    ~NmeaLogScope() { qunsetenv("ZV_NMEA_LOG"); }
};

// Qt Positioning's NMEA source replays the development log: the position of a shared
// location in a run without GPS.
TEST(QtGeolocationTest, TheNmeaLogGivesItsPosition) {
    const NmeaLogScope log(QStringLiteral(ZV_SOURCE_DIR "/tools/dev_server/bangkok.nmea"));
    const std::shared_ptr<GeolocationService> service = GeolocationService::system();
    EXPECT_TRUE(await(service->servicesEnabled()));
    EXPECT_EQ(await(service->checkPermission()), GeolocationService::Permission::granted);
    const DevicePosition position =
        await(service->currentPosition(GeolocationService::Accuracy::best, 30s));
    EXPECT_NEAR(position.point.latitude, 13.7563317, 1e-6);
    EXPECT_NEAR(position.point.longitude, 100.5018, 1e-6);
}

TEST(QtGeolocationTest, ALogWithoutAFixTimesOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("nofix.nmea")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Receiver warnings only: no valid position.
    file.write("$GPRMC,030000.00,V,,,,,,,010127,,,N*7B\r\n");
    file.close();
    const NmeaLogScope log(file.fileName());
    const std::shared_ptr<GeolocationService> service = GeolocationService::system();
    EXPECT_THROW(await(service->currentPosition(GeolocationService::Accuracy::best, 1s)),
                 Exception);
}

} // namespace
} // namespace zv
