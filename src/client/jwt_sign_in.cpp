/*
 * Prepares a token login and builds the names a device is shown under. The system is fixed at
 * compile time by hostSystem, and the two name functions turn it into text through platformValue
 * or operatingSystemName, so one machine can read as "(linux)" in one name and "(Linux)" in the
 * other. prepareJwtSignIn settles the address, then the login type, then has the client check the
 * server.
 */
#include "client/jwt_sign_in.h"

#include "api/matrix_names.h"
#include "client/client.h"

#include <QSysInfo>

namespace zv {

QUrl withoutTrailingSlash(const QUrl &uri) {
    const QString path = uri.path();
    // One slash goes, not all of them: a path "/a//" becomes "/a/", and a bare "/" becomes empty.
    if (!path.endsWith(QLatin1Char('/'))) {
        return uri;
    }
    QUrl result = uri;
    result.setPath(path.chopped(1));
    return result;
}

HostSystem hostSystem() {
#if defined(Q_OS_WIN)
    return HostSystem::windows;
#elif defined(Q_OS_MACOS)
    return HostSystem::macos;
#elif defined(Q_OS_LINUX)
    return HostSystem::linuxDesktop;
#else
    return HostSystem::other;
#endif
}

QString platformValue(HostSystem system) {
    switch (system) {
    case HostSystem::windows:
        return QStringLiteral("windows");
    case HostSystem::macos:
        return QStringLiteral("macos");
    case HostSystem::linuxDesktop:
        return QStringLiteral("linux");
    case HostSystem::other:
        break;
    }
    return QSysInfo::kernelType();
}

QString operatingSystemName(HostSystem system) {
    switch (system) {
    case HostSystem::windows:
        return QStringLiteral("Windows");
    case HostSystem::macos:
        return QStringLiteral("macOS");
    case HostSystem::linuxDesktop:
        return QStringLiteral("Linux");
    case HostSystem::other:
        break;
    }
    // The product type, not the kernel type that platformValue falls back to, so the two texts can
    // differ here.
    return QSysInfo::productType();
}

QString deviceDisplayName(const QString &applicationName, HostSystem system) {
    return applicationName + QLatin1Char(' ') + QSysInfo::machineHostName() + QStringLiteral(" (") +
           platformValue(system) + QLatin1Char(')');
}

QString windowsDeviceName(const QString &applicationName, HostSystem system) {
    // Read once: the name cannot change while the process runs.
    static const QString computerName = QSysInfo::machineHostName();
    return applicationName + QLatin1Char(' ') + computerName + QStringLiteral(" (") +
           operatingSystemName(system) + QLatin1Char(')');
}

QCoro::Task<void> prepareJwtSignIn(Client &client, QString presetHomeserver,
                                   QString defaultHomeserver) {
    QString text = presetHomeserver.isEmpty() ? defaultHomeserver : presetHomeserver;
    if (!text.startsWith(QStringLiteral("https://"))) {
        text.prepend(QStringLiteral("https://"));
    }
    // The login type goes in first, so that checkHomeserver already runs with it allowed.
    client.supportedLoginTypes().insert(loginType::jwt);
    co_await client.checkHomeserver(QUrl(text));
}

} // namespace zv
