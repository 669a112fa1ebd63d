#include "client/jwt_sign_in.h"

#include "api/matrix_names.h"
#include "client/client.h"

#include <QSysInfo>

namespace zv {

QUrl withoutTrailingSlash(const QUrl &uri) {
    const QString path = uri.path();
    if (!path.endsWith(QLatin1Char('/'))) {
        return uri;
    }
    QUrl result = uri;
    result.setPath(path.chopped(1));
    return result;
}

QString deviceDisplayName(const QString &applicationName) {
    return applicationName + QLatin1Char(' ') + QSysInfo::machineHostName() +
           QStringLiteral(" (windows)");
}

QString operatingSystemName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#else
    return QSysInfo::productType();
#endif
}

QString windowsDeviceName(const QString &applicationName) {
    // Read once: the name cannot change while the process runs.
    static const QString computerName = QSysInfo::machineHostName();
    return applicationName + QLatin1Char(' ') + computerName + QStringLiteral(" (") +
           operatingSystemName() + QLatin1Char(')');
}

QCoro::Task<void> prepareJwtSignIn(Client &client, QString presetHomeserver,
                                   QString defaultHomeserver) {
    QString text = presetHomeserver.isEmpty() ? defaultHomeserver : presetHomeserver;
    if (!text.startsWith(QStringLiteral("https://"))) {
        text.prepend(QStringLiteral("https://"));
    }
    client.supportedLoginTypes().insert(loginType::jwt);
    co_await client.checkHomeserver(QUrl(text));
}

} // namespace zv
