#include "client/jwt_sign_in.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace zv {
namespace {

// A device is named after the system the app runs on: the sign-in name by the platform value
// (on Windows the "(windows)" that names stored before carry), the name taken after sign-in
// by the system's name as users know it.
TEST(DeviceNamesTest, NameTheSystemTheAppRunsOn) {
    struct Case {
        HostSystem system;
        QString signIn;
        QString signedIn;
    };
    const Case cases[] = {
        {HostSystem::windows, QStringLiteral("windows"), QStringLiteral("Windows")},
        {HostSystem::macos, QStringLiteral("macos"), QStringLiteral("macOS")},
        {HostSystem::linuxDesktop, QStringLiteral("linux"), QStringLiteral("Linux")},
        {HostSystem::other, QSysInfo::kernelType(), QSysInfo::productType()},
    };
    const QString host = QSysInfo::machineHostName();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signIn.toStdString());
        EXPECT_EQ(deviceDisplayName(QStringLiteral("ZaviVari"), c.system),
                  QStringLiteral("ZaviVari ") + host + QStringLiteral(" (") + c.signIn +
                      QLatin1Char(')'));
        EXPECT_EQ(windowsDeviceName(QStringLiteral("ZaviVari"), c.system),
                  QStringLiteral("ZaviVari ") + host + QStringLiteral(" (") + c.signedIn +
                      QLatin1Char(')'));
    }
}

TEST(DeviceNamesTest, ThisBuildKnowsItsSystem) {
#if defined(Q_OS_WIN)
    EXPECT_EQ(hostSystem(), HostSystem::windows);
#elif defined(Q_OS_MACOS)
    EXPECT_EQ(hostSystem(), HostSystem::macos);
#elif defined(Q_OS_LINUX)
    EXPECT_EQ(hostSystem(), HostSystem::linuxDesktop);
    EXPECT_TRUE(deviceDisplayName(QStringLiteral("ZaviVari")).endsWith(QStringLiteral(" (linux)")));
#else
    EXPECT_EQ(hostSystem(), HostSystem::other);
#endif
}

} // namespace
} // namespace zv
